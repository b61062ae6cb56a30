// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_cache.h"

#include "engine_tuning.h"

#include <algorithm>

namespace media {

void FrameCache::setBudget(int64_t bytes)
{
    MutexLock lock(m_mutex);
    m_budget = std::max<int64_t>(0, bytes);
    trim();
}

void FrameCache::setReserveFrames(int64_t frames)
{
    MutexLock lock(m_mutex);
    m_reserveFrames = std::max<int64_t>(0, frames);
    trim();
}

int64_t FrameCache::limitLocked() const
{
    // Never below two frames: the one shown and the one being asked for.
    return std::max(m_budget - m_reserveFrames * m_frameBytes, 2 * m_frameBytes);
}

void FrameCache::setFocus(int64_t frame, int direction, Keep keep)
{
    MutexLock lock(m_mutex);
    m_focus = frame;
    m_direction = direction < 0 ? -1 : 1;
    m_keep = keep;
}

void FrameCache::insert(const FramePtr &frame)
{
    MutexLock lock(m_mutex);
    auto &slot = m_frames[frame->index()];
    if (slot)
        m_bytes -= int64_t(slot->bytes());
    slot = frame;
    m_frameBytes = int64_t(frame->bytes());
    m_bytes += m_frameBytes;
    trim();
}

void FrameCache::trim()
{
    const int64_t limit = limitLocked();
    while (m_bytes > limit && !m_frames.empty()) {
        auto first = m_frames.begin();
        auto last = std::prev(m_frames.end());
        // Moving forward, after the focus counts a little more than before it:
        // steps are answered from either side, but a refill forwards is cheap.
        // Moving back, the frames before the focus are the dear ones.
        // Playing, what is before the focus is done with.
        const int64_t before = m_focus - first->first, after = last->first - m_focus;
        const bool dropFirst = m_keep == Keep::AheadOfFocus ? before > 0
            : m_direction > 0 ? before > after * tuning::keptBehindWhenForward
                              : after * tuning::keptPassedWhenBack <= before;
        auto victim = dropFirst ? first : last;
        m_bytes -= int64_t(victim->second->bytes());
        m_frames.erase(victim);
    }
}

FramePtr FrameCache::find(int64_t n) const
{
    MutexLock lock(m_mutex);
    auto it = m_frames.find(n);
    return it == m_frames.end() ? nullptr : it->second;
}

bool FrameCache::contains(int64_t n) const
{
    MutexLock lock(m_mutex);
    return m_frames.count(n) != 0;
}

int64_t FrameCache::firstMissingFrom(int64_t from, int64_t limit) const
{
    MutexLock lock(m_mutex);
    int64_t n = from;
    for (auto it = m_frames.find(n); it != m_frames.end() && it->first == n && n < limit; ++it)
        ++n;
    return n;
}

int64_t FrameCache::runStart(int64_t n) const
{
    MutexLock lock(m_mutex);
    auto it = m_frames.find(n);
    if (it == m_frames.end())
        return n + 1;
    int64_t start = n;
    while (it != m_frames.begin()) {
        --it;
        if (it->first != start - 1)
            break;
        start = it->first;
    }
    return start;
}

int64_t FrameCache::capacityFrames() const
{
    MutexLock lock(m_mutex);
    return m_frameBytes > 0 ? limitLocked() / m_frameBytes : 0;
}

int64_t FrameCache::bytesUsed() const
{
    MutexLock lock(m_mutex);
    return m_bytes;
}

int64_t FrameCache::budget() const
{
    MutexLock lock(m_mutex);
    return m_budget;
}

void FrameCache::clear()
{
    MutexLock lock(m_mutex);
    m_frames.clear();
    m_bytes = 0;
}

} // namespace media
