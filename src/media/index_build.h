// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exact index, built on a thread of its own from the moment the file is
// open: the index no longer waits for the first frame's decoding, which runs
// beside it. The engine's index thread takes up what it builds (provisional
// indexes as they come, then the exact one) through take().

#include "frame_index.h"
#include "media_input.h"
#include "thread_annotations.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <thread>

namespace media {

class IndexBuild
{
public:
    // Starts building the index of `file` with `threads` decoding threads.
    IndexBuild(const MovieFilePtr &file, int threads);
    // Stops the build and waits for its thread.
    ~IndexBuild();
    IndexBuild(const IndexBuild &) = delete;
    IndexBuild &operator=(const IndexBuild &) = delete;

    // Makes the build stop soon (take() then throws MediaError); any thread.
    void stop();
    // Waits for the build: hands each provisional index to `provisional`
    // (on the caller's thread, the newest only where several came while it
    // waited), then returns the exact index or throws why there is none.
    IndexPtr take(const std::function<void(IndexPtr)> &provisional);

private:
    void run(const MovieFilePtr &file, int threads); // the build's thread

    Interrupter m_interrupter;
    Mutex m_mutex;
    std::condition_variable m_wake; // a provisional index or the end
    IndexPtr m_provisional GUARDED_BY(m_mutex); // not yet taken
    IndexPtr m_exact GUARDED_BY(m_mutex);
    std::exception_ptr m_error GUARDED_BY(m_mutex);
    bool m_done GUARDED_BY(m_mutex) = false;
    std::thread m_thread; // last: started once the rest is built
};

} // namespace media
