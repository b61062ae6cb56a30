// SPDX-License-Identifier: GPL-3.0-or-later
#include "passed_frames.h"

#include "frame_window.h"

#include <algorithm>

namespace media {

int64_t PassedFrames::first() const
{
    return empty() ? -1 : m_stretches.front().first;
}

int64_t PassedFrames::last() const
{
    return empty() ? -1 : m_stretches.back().last();
}

void PassedFrames::add(int64_t n, size_t maxStretches)
{
    if (!empty()) {
        Stretch &tail = m_stretches.back();
        if (n <= tail.last())
            return;
        // A lone frame has no step yet, so the next frame sets it and always joins: 10, 13, 16, 20
        // gives one stretch of step 3, and 20 begins another.
        if (tail.count == 1)
            tail.step = n - tail.first;
        if (n - tail.last() == tail.step) {
            ++tail.count;
            return;
        }
    }
    if (m_stretches.size() >= maxStretches)
        thinOutPassed(m_stretches);
    m_stretches.push_back({ n, 1, 1 });
}

std::vector<PassedFrames::Stretch>::const_iterator PassedFrames::stretchOf(int64_t n) const
{
    // Binary search by last frame works because stretches ascend without overlapping; n may still
    // lie before the found stretch or between its steps.
    return std::lower_bound(m_stretches.begin(), m_stretches.end(), n,
        [](const Stretch &s, int64_t frame) { return s.last() < frame; });
}

bool PassedFrames::contains(int64_t n) const
{
    const auto s = stretchOf(n);
    return s != m_stretches.end() && n >= s->first && (n - s->first) % s->step == 0;
}

int64_t PassedFrames::firstAfter(int64_t n) const
{
    // Searching for n + 1 finds a stretch ending above n, so the step up below cannot pass its
    // last frame.
    const auto s = stretchOf(n + 1);
    if (s == m_stretches.end())
        return -1;
    if (n < s->first)
        return s->first;
    // Within the stretch: the next of its frames above n.
    return s->first + ((n - s->first) / s->step + 1) * s->step;
}

void PassedFrames::dropUpTo(int64_t n)
{
    const auto s = stretchOf(n + 1);
    // Turns the const iterator into a mutable one.
    const auto kept = m_stretches.begin() + (s - m_stretches.begin());
    if (kept != m_stretches.end() && n >= kept->first) {
        // The stretch n lies in keeps its frames above n.
        const int64_t gone = (n - kept->first) / kept->step + 1;
        // With 10, 13, 16 and n = 14, gone is 2, leaving 16; the stretch ends above n, so count
        // stays at least 1.
        kept->first += gone * kept->step;
        kept->count -= gone;
    }
    m_stretches.erase(m_stretches.begin(), kept);
}

} // namespace media
