// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The play clock: the clip time playback is at. It follows the sound while
// the sound plays, else the steady clock from where play() started it.
// Started on the caller's thread, read on any; owns its lock (it takes the
// sound's only after letting its own go).

#include "sound.h"
#include "thread_annotations.h"

#include <chrono>

namespace media {

class PlayClock
{
public:
    explicit PlayClock(const Sound &sound)
        : m_sound(sound)
    {
    }

    // Playback starts at clip second `from`, now.
    void start(double from);
    // The clip time of playback now (meaningful while it plays).
    double now() const;

private:
    const Sound &m_sound;
    mutable Mutex m_mutex;
    double m_from GUARDED_BY(m_mutex) = 0; // clip seconds where the clock started
    std::chrono::steady_clock::time_point m_since GUARDED_BY(m_mutex);
};

} // namespace media
