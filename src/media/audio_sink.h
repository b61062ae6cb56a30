// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace media {

// The one audio format the engine hands out.
struct AudioFormat
{
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2; // interleaved, signed 16-bit
};

// Sound output, implemented by the player layer (e.g. over QAudioSink with a
// ring buffer in between). Every member is called on the engine's audio
// thread, or on the video thread for playedFrames(); implementations must be
// thread-safe and must never block for long.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // Starts a new run of sound: drop anything buffered and count played
    // frames from 0 again. Called before the first write() of each play().
    virtual void reset() = 0;
    // Offers `frames` interleaved stereo frames (2 * frames samples). Returns
    // how many it took (0 when its buffer is full; the engine offers the rest
    // again shortly).
    virtual int write(const int16_t *samples, int frames) = 0;
    // Frames actually played out since reset(); the engine's master clock.
    // A negative value means there is no device: the engine then runs on a
    // steady clock and stops writing.
    virtual int64_t playedFrames() = 0;
    // Pause or resume the device without dropping what is buffered.
    virtual void setPaused(bool paused) = 0;
};

} // namespace media
