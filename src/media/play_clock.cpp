// SPDX-License-Identifier: GPL-3.0-or-later
#include "play_clock.h"

namespace media {

// Gives playback's clip time: the sound's clock when it has one, else the start position plus
// elapsed steady time.
void PlayClock::start(double from)
{
    MutexLock lock(m_mutex);
    m_from = from;
    m_since = std::chrono::steady_clock::now();
}

double PlayClock::now() const
{
    if (const std::optional<double> sound = m_sound.clock())
        return *sound;
    MutexLock lock(m_mutex);
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - m_since;
    // Started from 10, a read 2.5 seconds later gives 12.5.
    return m_from + since.count();
}

} // namespace media
