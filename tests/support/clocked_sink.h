// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sound device without sound: it plays what it is given at `speed` times
// real time from its first write, holding 200 ms ahead; or, made without a
// device, it says so and the engine plays on its steady clock.

#include "audio_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace qdv::test {

class ClockedSink : public media::AudioOutput
{
public:
    explicit ClockedSink(double speed, bool device = true)
        : m_speed(speed)
        , m_device(device)
    {
    }
    void reset() override
    {
        std::lock_guard lock(m_mutex);
        m_written = 0;
        m_started = false;
    }
    int write(const int16_t *samples, int frames) override
    {
        std::lock_guard lock(m_mutex);
        if (!samples || frames <= 0)
            return 0;
        if (!m_started) {
            m_started = true;
            m_start = Clock::now();
        }
        const int64_t room = playedLocked() + media::AudioFormat::sampleRate / 5 - m_written;
        const int took = int(std::clamp<int64_t>(room, 0, frames));
        m_written += took;
        m_total += took;
        return took;
    }
    int64_t playedFrames() override
    {
        if (!m_device)
            return -1;
        std::lock_guard lock(m_mutex);
        return playedLocked();
    }
    void setPaused(bool) override { }
    // Every sample frame taken since the sink was made.
    int64_t total()
    {
        std::lock_guard lock(m_mutex);
        return m_total;
    }

private:
    using Clock = std::chrono::steady_clock;
    int64_t playedLocked() const
    {
        if (!m_started)
            return 0;
        const std::chrono::duration<double> t = Clock::now() - m_start;
        return std::min<int64_t>(
            m_written, int64_t(t.count() * m_speed * media::AudioFormat::sampleRate));
    }
    std::mutex m_mutex;
    const double m_speed;
    const bool m_device;
    bool m_started = false;
    Clock::time_point m_start;
    int64_t m_written = 0, m_total = 0;
};

} // namespace qdv::test
