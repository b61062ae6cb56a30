// SPDX-License-Identifier: GPL-3.0-or-later
#include "learned_starts.h"

#include <algorithm>
#include <limits>

namespace media {

namespace {

    // A start point that gives no clean picture at all.
    constexpr int64_t never = std::numeric_limits<int64_t>::max();

} // namespace

StartPoint LearnedStarts::startFor(const FrameIndex &index, int64_t n) const
{
    const std::vector<StartPoint> &starts = index.starts();
    auto it = std::upper_bound(starts.begin(), starts.end(), n,
        [](int64_t v, const StartPoint &s) { return v < s.anchor; });
    // The head of the file always serves: what it gives is what a sequential decode gives.
    for (; it != starts.begin(); --it) {
        StartPoint s = *(it - 1);
        if (s.fileStart || s.pos < 0)
            return s;
        auto learned = m_cleanFrom.find(s.pos);
        if (learned == m_cleanFrom.end())
            return s;
        if (learned->second <= n) {
            s.anchor = learned->second;
            return s;
        }
    }
    return starts.front();
}

void LearnedStarts::learn(const StartPoint &start, int64_t firstClean)
{
    if (!start.fileStart && start.pos >= 0 && firstClean > start.anchor)
        m_cleanFrom[start.pos] = firstClean;
}

void LearnedStarts::forbid(const StartPoint &start)
{
    if (!start.fileStart && start.pos >= 0)
        m_cleanFrom[start.pos] = never;
}

} // namespace media
