// SPDX-License-Identifier: GPL-3.0-or-later
#include "followed_clock.h"

#include <algorithm>
#include <cmath>

namespace media {

void FollowedClock::reset()
{
    *this = FollowedClock();
}

void FollowedClock::start(double from, double now)
{
    reset();
    m_started = true;
    m_lastGiven = from;
    m_startedAt = m_lastReport = m_lastSlew = now;
    m_target = m_offset = from - now;
}

void FollowedClock::follow(double played, double now)
{
    const double offset = played - now;
    if (!m_started)
        start(played, now);
    if (!m_reported) {
        // The average starts with the first report; the clock closes the gap
        // to it by slewing, unless it is far.
        m_reported = true;
        m_target = offset;
        m_lastReport = now;
    }
    if (std::abs(played - at(now)) > snapSeconds) {
        // Far off: followed at once; the average goes on from here, as long
        // as it was.
        m_target = m_offset = offset;
        m_lastReport = m_lastSlew = now;
        return;
    }
    // An average over time, not over reports: however often it is asked.
    // Each report weighs by the time since the one before.
    const double dt = std::clamp(now - m_lastReport, 0.0, averagingSeconds);
    m_averaged = std::min(m_averaged + dt, averagingSeconds);
    if (m_averaged > 0)
        m_target += (offset - m_target) * (dt / m_averaged);
    m_lastReport = std::max(m_lastReport, now);
}

double FollowedClock::at(double now)
{
    if (!m_started)
        return now;
    if (now > m_lastSlew) {
        const double slew = now - m_startedAt < startSeconds ? startSlew : maxSlew;
        const double step = slew * (now - m_lastSlew);
        m_offset += std::clamp(m_target - m_offset, -step, step);
        m_lastSlew = now;
    }
    m_lastGiven = std::max(m_lastGiven, now + m_offset);
    return m_lastGiven;
}

} // namespace media
