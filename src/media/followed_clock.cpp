// SPDX-License-Identifier: GPL-3.0-or-later
#include "followed_clock.h"

#include <algorithm>
#include <cmath>

namespace media {

void FollowedClock::reset()
{
    *this = FollowedClock();
}

void FollowedClock::follow(double played, double now)
{
    const double offset = played - now;
    if (!m_started || std::abs(played - at(now)) > snapSeconds) {
        if (!m_started)
            m_lastGiven = played;
        m_started = true;
        m_target = m_offset = offset;
        m_lastReport = m_lastSlew = now;
        return;
    }
    // An average over time, not over reports: however often it is asked.
    const double weight = std::clamp((now - m_lastReport) / averagingSeconds, 0.0, 1.0);
    m_target += (offset - m_target) * weight;
    m_lastReport = std::max(m_lastReport, now);
}

double FollowedClock::at(double now)
{
    if (!m_started)
        return now;
    if (now > m_lastSlew) {
        const double step = maxSlew * (now - m_lastSlew);
        m_offset += std::clamp(m_target - m_offset, -step, step);
        m_lastSlew = now;
    }
    m_lastGiven = std::max(m_lastGiven, now + m_offset);
    return m_lastGiven;
}

} // namespace media
