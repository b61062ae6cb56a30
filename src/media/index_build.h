// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exact index, built on a thread of its own from the moment the file is
// open: the index waits neither for the first frame's decoding, which runs
// beside it, nor for the reader's own stream probe. The engine's index
// thread takes up what it builds (provisional indexes as they come, then the
// exact one) through take().

#include "frame_index.h"
#include "media_input.h"
#include "thread_annotations.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

namespace media {

class IndexBuild
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts building the index of `file`; a decoding pass, where the
    // packets cannot order the frames, waits for setThreads().
    explicit IndexBuild(const MovieFilePtr &file);
    // The same with the decoding threads known at once.
    IndexBuild(const MovieFilePtr &file, int threads);
    // Stops the build and waits for its thread.
    ~IndexBuild();
    IndexBuild(const IndexBuild &) = delete;
    IndexBuild &operator=(const IndexBuild &) = delete;

    // The frame threads of the decoding passes (the first call counts); any thread.
    void setThreads(int threads);
    // Makes the build stop soon (take() then throws MediaError); any thread.
    void stop();
    // Waits for the build: hands each provisional index to `provisional`
    // (on the caller's thread, the newest only where several came while it
    // waited), then returns the exact index or throws why there is none.
    IndexPtr take(const std::function<void(IndexPtr)> &provisional);
    // When the build ended, with the exact index or its failure; nothing while it runs.
    std::optional<Clock::time_point> finishedAt() const;

private:
    void run(const MovieFilePtr &file); // the build's thread
    int threads(); // waits for setThreads() or stop()

    Interrupter m_interrupter;
    mutable Mutex m_mutex;
    std::condition_variable m_wake; // threads set, a provisional index, the end or a stop
    std::optional<int> m_threads GUARDED_BY(m_mutex);
    IndexPtr m_provisional GUARDED_BY(m_mutex); // not yet taken
    IndexPtr m_exact GUARDED_BY(m_mutex);
    std::exception_ptr m_error GUARDED_BY(m_mutex);
    std::optional<Clock::time_point> m_finishedAt GUARDED_BY(m_mutex);
    std::thread m_thread; // last: started once the rest is built
};

} // namespace media
