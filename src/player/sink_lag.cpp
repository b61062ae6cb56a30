// SPDX-License-Identifier: GPL-3.0-or-later
#include "sink_lag.h"

#include <algorithm>

namespace qdv {

void SinkLag::sample(double handedOut, double played, double now)
{
    if (handedOut < m_handedOut)
        *this = SinkLag(); // a new run, a new stream
    m_handedOut = handedOut;
    if (played <= 0 || played >= handedOut)
        return;
    const double lag = handedOut - played;
    if (!m_known) {
        m_known = true;
        m_lag = lag;
        m_last = now;
        return;
    }
    // A mean over the time sampled so far, then a moving one over the last
    // averagingSeconds: each sample weighs by the time since the one before.
    const double dt = std::clamp(now - m_last, 0.0, averagingSeconds);
    m_last = std::max(m_last, now);
    m_averaged = std::min(m_averaged + dt, averagingSeconds);
    if (m_averaged > 0)
        m_lag += (lag - m_lag) * (dt / m_averaged);
}

} // namespace qdv
