// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The index slot: the index thread fills it (a provisional index while the
// exact one is built, then the exact one), the video thread takes each one
// up as the index it serves, and any thread reads it. Owns its lock and the
// wake-up of those who wait for the exact index. Where the slot must change
// together with the request box, the engine calls it under the box's lock
// (the lock order is at the top of engine_impl.h).

#include "frame_index.h"
#include "thread_annotations.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <string>

namespace media {

class IndexSlot
{
public:
    // A clip opens: empty, not yet exact. Until an index comes, frames are
    // counted and timed by the nominal rate `fps` over `duration` seconds.
    void open(double fps, double duration);
    // The clip is closing: waitExact() returns from now on.
    void close();
    // Empty again, once the threads that read it have ended (the reason of
    // a failed index stays until the next clip opens).
    void clear();

    // Index thread. A provisional index, numbering the frames near the start.
    void publish(IndexPtr provisional);
    // The exact index, or, where the file could not be indexed, a stand-in
    // and why ("" when it could).
    void publishExact(IndexPtr index, std::string failure);

    // The newest index published (nullptr before the first).
    IndexPtr latest() const;
    // The exact index (nullptr until it is there).
    IndexPtr exact() const;
    bool isExact() const;
    std::string failure() const;

    // By the newest index, else by the nominal rate.
    int64_t count() const;
    double timeOf(int64_t n) const;
    int64_t frameAt(double t) const;
    double duration() const;
    // Waits for the exact index until `deadline` or the clip closes; true
    // when it is there.
    bool waitExact(std::chrono::steady_clock::time_point deadline);

    // Video thread: serves the newest index from now on. True when that
    // replaced another one (the frames numbered by it are stale: the
    // generation advanced).
    bool takeUp();
    // The index the video thread and the cache number frames by.
    IndexPtr serving() const;
    // Counts the indexes taken up after the first.
    uint64_t generation() const;
    // No newer index waits to be taken up.
    bool servingLatest() const;

private:
    mutable Mutex m_mutex;
    std::condition_variable m_exactWake; // waitExact()
    bool m_closed GUARDED_BY(m_mutex) = true;
    IndexPtr m_latest GUARDED_BY(m_mutex);
    IndexPtr m_serving GUARDED_BY(m_mutex);
    uint64_t m_generation GUARDED_BY(m_mutex) = 0;
    bool m_exact GUARDED_BY(m_mutex) = false; // m_latest is the exact one
    std::string m_failure GUARDED_BY(m_mutex);
    double m_nominalFps GUARDED_BY(m_mutex) = 1;
    double m_nominalDuration GUARDED_BY(m_mutex) = 0;
};

} // namespace media
