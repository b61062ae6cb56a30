// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's sound: the audio worker of the clip, the output it writes to,
// and the clock the output's played samples give. Started, stopped and given
// its output on the caller's thread; its clock is read on any thread. Owns
// its lock, the last of the engine's lock order: the play clock reads it
// under the request box's or the play queue's lock, never the other way.

#include "audio_sink.h"
#include "audio_worker.h"
#include "followed_clock.h"
#include "movie_file.h"
#include "thread_annotations.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace media {

class Sound
{
public:
    // The clip's sound: `stream` of `file` (-1: none), whose clip time is its
    // file time minus `clipOffset`. Caller's thread, while no clip plays.
    void setClip(MovieFilePtr file, int stream, double clipOffset);
    // Lets the clip's audio worker go (its thread ends here).
    void clear();
    // Replaces the output (nullptr: none). The old one is let go at once:
    // its audio thread stops here, and the next start() writes to the new one.
    void setOutput(AudioOutput *output);

    // From clip second `from`, once there is an output and the clip has sound.
    void start(double from);
    // Stops the audio thread; dropSound drops what the output has buffered,
    // else it only pauses.
    void stop(bool dropSound);

    // The clip time the output has played, while the sound runs, followed
    // smoothly (FollowedClock): from start() on the steady clock until the
    // first sound is handed out, and once it has run out, steadily from its
    // last figure. Nothing where there is no sound to follow.
    std::optional<double> clock() const;
    // Why the last run's sound failed ("" when it did not).
    std::string failure() const;

private:
    // Written on the caller's thread while no clip plays.
    MovieFilePtr m_file;
    int m_stream = -1;
    double m_clipOffset = 0;

    // The output and the worker change only on the caller's thread; what it
    // reads of them under the lock stays valid after it there.
    mutable Mutex m_mutex;
    AudioOutput *m_output GUARDED_BY(m_mutex) = nullptr;
    std::unique_ptr<AudioWorker> m_worker GUARDED_BY(m_mutex);
    // The clock that follows the played position, and that position as last read.
    mutable FollowedClock m_clock GUARDED_BY(m_mutex);
    bool m_playing GUARDED_BY(m_mutex) = false; // between start() and stop()
    mutable double m_lastPosition GUARDED_BY(m_mutex) = -1;
};

} // namespace media
