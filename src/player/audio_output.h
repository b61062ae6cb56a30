#pragma once

#include "engine.h"

#include <atomic>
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

// The engine's sound output over QAudioSink. The sink lives on a thread of its own and
// pulls from an AudioRing, so a busy UI thread cannot starve it and the engine's audio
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
    class Device;
    static constexpr int bytesPerFrame = media::AudioFormat::channels * 2;

    // Audio thread: a fresh sink stream, so that the played count starts at 0.
    void restartSink();
    void measure();

    AudioRing m_ring;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_context; // lives on m_thread: target of calls made there
    // Created on m_thread and used only there (set once in open(), before any engine call).
    QAudioSink *m_sink = nullptr;
    Device *m_device = nullptr;
    QTimer *m_meter = nullptr;
    bool m_opened = false; // UI thread

    // Shared between the audio thread and engine threads.
    std::atomic<int64_t> m_consumedBytes { 0 }; // read out of the ring since the last restart
    std::atomic<int64_t> m_sinkBuffered { 0 }; // bytes inside the sink, not yet played
    std::atomic<bool> m_restartPending { false };
};

} // namespace qdv
