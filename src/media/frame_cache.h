// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoded frames kept by frame number within a byte budget. When full, the
// frames farthest from the focus (the frame the user is looking at) go
// first, those on the side already passed sooner than those the user is
// heading for. Thread-safe: every member takes m_mutex, which guards all fields.

#include "engine_settings.h"
#include "thread_annotations.h"
#include "video_frame.h"

#include <map>

namespace media {

class FrameCache
{
public:
    void setBudget(int64_t bytes);
    // Frames the decoder holds on its own (references, frames in flight):
    // the budget covers them too, so the cache keeps that much less.
    void setReserveFrames(int64_t frames);
    // direction: +1 while the user moves forward, -1 while back. keep: what a
    // full cache gives up first: around the focus, by the direction's rule
    // (stepping); ahead of it, every frame behind the focus first (playback,
    // where the frames behind are done with and those ahead cannot be
    // decoded again without a seek).
    enum class Keep { AroundFocus, AheadOfFocus };
    void setFocus(int64_t frame, int direction = 1, Keep keep = Keep::AroundFocus);
    // Adds a frame (replacing one of the same number) and trims to the budget.
    void insert(const FramePtr &frame);
    FramePtr find(int64_t n) const;
    bool contains(int64_t n) const;
    // The first frame number >= from that is not cached (from itself if absent).
    int64_t firstMissingFrom(int64_t from, int64_t limit) const;
    // Lowest cached number of the unbroken run that ends at n (n + 1 if n is absent).
    int64_t runStart(int64_t n) const;
    // How many frames of the typical size fit into the budget.
    int64_t capacityFrames() const;
    int64_t bytesUsed() const;
    int64_t budget() const;
    void clear();

private:
    void trim() REQUIRES(m_mutex);
    int64_t limitLocked() const REQUIRES(m_mutex);

    mutable Mutex m_mutex;
    std::map<int64_t, FramePtr> m_frames GUARDED_BY(m_mutex);
    int64_t m_bytes GUARDED_BY(m_mutex) = 0;
    int64_t m_budget GUARDED_BY(m_mutex) = defaultCacheBytes;
    int64_t m_focus GUARDED_BY(m_mutex) = 0;
    int m_direction GUARDED_BY(m_mutex) = 1;
    Keep m_keep GUARDED_BY(m_mutex) = Keep::AroundFocus;
    int64_t m_frameBytes GUARDED_BY(m_mutex) = 0; // size of the last frame added
    int64_t m_reserveFrames GUARDED_BY(m_mutex) = 0;
};

} // namespace media
