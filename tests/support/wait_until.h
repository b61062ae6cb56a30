// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How long a test waits for a state, and the one way it waits for one.

#include <chrono>
#include <thread>
#include <utility>

#ifdef QT_TESTLIB_LIB
#include <QTest>
#endif

namespace qdv::test {

// How long a test waits for what the program does at once, or within a clip's
// own few seconds, before it calls the program stuck. The slowest wait seen
// is about 3 s (a damaged program stream indexed under ThreadSanitizer on two
// busy cores): 30 s leaves room for the sanitizer builds on a machine shared by
// eight builds, and still ends a stuck test with its own message well inside
// ctest's limit of 120 s for a test. A correct program never comes near it.
inline constexpr int stuckMs = 30000;
inline constexpr std::chrono::milliseconds stuck { stuckMs };

// Looks at `done` until it holds or `limit` has passed, and says whether it
// held. Between looks a Qt test runs its events (the state comes through
// them); any other test sleeps a few milliseconds.
template<class Done>
[[nodiscard]] bool waitUntil(Done &&done, std::chrono::milliseconds limit = stuck)
{
#ifdef QT_TESTLIB_LIB
    return QTest::qWaitFor(std::forward<Done>(done), int(limit.count()));
#else
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
#endif
}

} // namespace qdv::test
