// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine.h"
#include "sink_lag.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QAudioSink;
class QIODevice;
class QObject;
class QThread;
class QTimer;

namespace qdv {

// PCM bytes between the engine's audio thread (writer) and the sound card (reader).
// Plain C++ so that engine threads never touch a Qt object.
class AudioRing
{
public:
    explicit AudioRing(size_t capacityBytes);
    // Any thread. Copies as much as fits, in whole units of `unit` bytes; returns the
    // bytes taken.
    size_t write(const char *data, size_t bytes, size_t unit = 1);
    // Any thread. Copies up to maxBytes out; returns the bytes given.
    size_t read(char *data, size_t maxBytes);
    void clear();
    size_t queued() const;

private:
    mutable std::mutex m_mutex; // guards m_buffer's content, m_head, m_size
    std::vector<char> m_buffer;
    size_t m_head = 0;
    size_t m_size = 0;
};

// The engine's sound output over QAudioSink. The sink lives on a thread of its own and is
// fed from an AudioRing there, so a busy UI thread cannot starve it and the engine's audio
// thread never touches a Qt object. Without a sound device playedFrames() is negative
// and the engine plays on a steady clock.
class QtAudioOutput : public media::AudioOutput
{
public:
    QtAudioOutput();
    ~QtAudioOutput() override;

    // UI thread: opens the default output device (once; later calls return what the
    // first found). False when there is none or it refuses 48 kHz stereo 16-bit.
    bool open();
    bool hasDevice() const { return m_sink != nullptr; }

    // Engine threads (see media::AudioOutput).
    void reset() override;
    int write(const int16_t *samples, int frames) override;
    int64_t playedFrames() override;
    void setPaused(bool paused) override;

private:
    static constexpr int bytesPerFrame = media::AudioFormat::channels * 2;

    // Audio thread: a fresh sink stream, so that the played count starts at 0.
    void restartSink();
    // Audio thread: moves what the sink can take from the ring, then samples the clock.
    void pump();
    void measure();

    AudioRing m_ring;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: target of calls made there
    // Created on m_thread and used only there (set once in open(), before any engine call).
    QAudioSink *m_sink = nullptr;
    QIODevice *m_sinkInput = nullptr; // the sink's push device, renewed by each restart
    QTimer *m_pump = nullptr;
    std::vector<char> m_pumpBuffer;
    int64_t m_handedOut = 0; // bytes written to the sink since the run began
    SinkLag m_lag; // learned afresh for each run (each is a new stream)
    bool m_opened = false; // UI thread

    // The played clock, sampled on the audio thread every few milliseconds and read by the
    // engine's threads; m_clockMutex guards the five fields below it.
    static constexpr int64_t maxCarryUs = 50000; // never run on more than this unsampled
    std::mutex m_clockMutex;
    int64_t m_playedBase = 0; // the sink's processed time when this run started
    int64_t m_playedUs = 0; // played since reset(), as of m_sampledAt
    int64_t m_reportedUs = 0; // the most that playedFrames() has reported since reset()
    std::chrono::steady_clock::time_point m_sampledAt;
    bool m_advancing = false; // the sink was playing at m_sampledAt
    std::atomic<bool> m_restartPending { false }; // reset() asked for a new run, not yet begun
};

} // namespace qdv
