// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace qdv {

// A mutex-guarded byte ring carries PCM from the engine to a Qt audio sink on its own thread,
// while a clock tracks how much has been played. After open(), reset() queues restartSink(), which
// starts the stream and the pump timer. write() then fills the ring, pump() moves bytes on to the
// sink, and measure() samples the position that playedFrames() reads. Starting, suspending and
// stopping the sink are posted to its thread through m_context.
AudioRing::AudioRing(size_t capacityBytes)
    : m_buffer(capacityBytes)
{
}

size_t AudioRing::write(const char *data, size_t bytes, size_t unit)
{
    std::lock_guard lock(m_mutex);
    size_t n = std::min(bytes, m_buffer.size() - m_size);
    // Rounding down to whole units after the limit to free space keeps a nearly full ring from
    // splitting a frame: 10 free bytes take 8 with a unit of 4.
    n -= n % unit;
    const size_t tail = (m_head + m_size) % m_buffer.size();
    // The copy wraps at the end of the buffer. With a capacity of 48000, head 40000 and 6000
    // queued, the tail is 46000; writing 4000 bytes puts 2000 there and 2000 at the start.
    const size_t first = std::min(n, m_buffer.size() - tail);
    std::memcpy(m_buffer.data() + tail, data, first);
    std::memcpy(m_buffer.data(), data + first, n - first);
    m_size += n;
    return n;
}

size_t AudioRing::read(char *data, size_t maxBytes)
{
    std::lock_guard lock(m_mutex);
    const size_t n = std::min(maxBytes, m_size);
    const size_t first = std::min(n, m_buffer.size() - m_head);
    std::memcpy(data, m_buffer.data() + m_head, first);
    std::memcpy(data + first, m_buffer.data(), n - first);
    m_head = (m_head + n) % m_buffer.size();
    m_size -= n;
    return n;
}

void AudioRing::clear()
{
    std::lock_guard lock(m_mutex);
    m_head = 0;
    m_size = 0;
}

size_t AudioRing::queued() const
{
    std::lock_guard lock(m_mutex);
    return m_size;
}

QtAudioOutput::QtAudioOutput()
    : m_ring(size_t(media::AudioFormat::sampleRate) * bytesPerFrame / 4) // a quarter second
{
}

QtAudioOutput::~QtAudioOutput()
{
    if (!m_thread)
        return;
    // The sink and its child timer must be destroyed on the thread they live on. The blocking call
    // finishes that while the event loop still runs; quit() comes after it.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            if (m_sink)
                m_sink->stop();
            delete m_sink;
            m_sink = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

bool QtAudioOutput::open()
{
    if (m_opened)
        return hasDevice();
    // Set before the device is tried, so a failed first attempt is not repeated by later calls.
    m_opened = true;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(media::AudioFormat::sampleRate);
    format.setChannelCount(media::AudioFormat::channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return false;

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName("qdv-audio");
    m_context = std::make_unique<QObject>();
    m_context->moveToThread(m_thread.get());
    m_thread->start(QThread::TimeCriticalPriority);
    // Blocks until the sink exists, so m_sink and m_pump are set before open() returns and engine
    // calls may follow. The timer stays stopped here.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, device, format] {
            // The sink keeps its own buffer size (about 150 ms on PulseAudio) and is fed by
            // a pump every 5 ms, as much as it takes: pulling in whole periods can leave a
            // PulseAudio stream short of its start threshold for good.
            auto *sink = new QAudioSink(device, format, m_context.get());
            m_pump = new QTimer(sink);
            m_pump->setInterval(5);
            QObject::connect(m_pump, &QTimer::timeout, sink, [this] { pump(); });
            m_sink = sink;
        },
        Qt::BlockingQueuedConnection);
    return true;
}

void QtAudioOutput::reset()
{
    if (!m_sink)
        return;
    // Raised before the restart is queued, so that playedFrames() gives 0 rather than the old
    // run's position until the audio thread has begun the new one.
    m_restartPending = true;
    // Cleared here and not in restartSink(), which runs later and would wipe samples written in
    // between.
    m_ring.clear();
    QMetaObject::invokeMethod(m_context.get(), [this] { restartSink(); });
}

void QtAudioOutput::restartSink()
{
    m_sink->stop();
    m_sinkInput = m_sink->start();
    m_handedOut = 0;
    {
        std::lock_guard lock(m_clockMutex);
        // processedUSecs() is measured against this base, so the new run counts from 0 whatever
        // the sink reports at its start.
        m_playedBase = m_sink->processedUSecs();
        m_playedUs = 0;
        m_reportedUs = 0;
        m_sampledAt = std::chrono::steady_clock::now();
        m_advancing = false;
    }
    // Lowered after the clock fields are reset; the other order would let a reader see the old
    // position.
    m_restartPending = false;
    m_pump->start();
}

void QtAudioOutput::pump()
{
    const QAudio::State state = m_sink->state();
    if (m_sinkInput && (state == QAudio::ActiveState || state == QAudio::IdleState)) {
        qsizetype room = m_sink->bytesFree();
        // Keeps the transfer to whole frames: with 4-byte frames, room for 4098 bytes becomes
        // 4096.
        room -= room % bytesPerFrame;
        if (room > 0) {
            m_pumpBuffer.resize(size_t(room));
            const size_t n = m_ring.read(m_pumpBuffer.data(), size_t(room));
            // Counts what the sink accepted, not what the ring gave; a write error returns -1 and
            // adds nothing.
            if (n > 0)
                m_handedOut
                    += std::max<qint64>(0, m_sinkInput->write(m_pumpBuffer.data(), qint64(n)));
        }
    }
    measure();
}

void QtAudioOutput::measure()
{
    // The played position is the sound handed to the sink minus the sink's lag (see
    // SinkLag), once that is known; between two samples the clock is carried on by the
    // steady clock while the sink runs.
    const QAudio::State state = m_sink->state();
    const auto now = std::chrono::steady_clock::now();
    const int64_t processed = std::max<int64_t>(0, m_sink->processedUSecs() - m_playedBase);
    // Bytes to microseconds: at 48 kHz with 4-byte frames, 19200 bytes are 100000 µs.
    const int64_t handedOut
        = m_handedOut * 1000000 / (bytesPerFrame * media::AudioFormat::sampleRate);
    if (state == QAudio::ActiveState)
        m_lag.sample(double(handedOut) / 1e6, double(processed) / 1e6,
            std::chrono::duration<double>(now.time_since_epoch()).count());
    // With 500 ms handed out and a lag of 0.15 s, 350 ms have been played. Early in a run the lag
    // can exceed what was handed out, hence the floor of 0. Until the lag is known the sink's own
    // count serves.
    const int64_t played = m_lag.known()
        ? std::max<int64_t>(0, handedOut - int64_t(m_lag.seconds() * 1e6))
        : processed;
    // Held just to publish the sample: m_handedOut and m_lag are used on the audio thread alone
    // and need no lock.
    std::lock_guard lock(m_clockMutex);
    m_playedUs = played;
    m_sampledAt = now;
    m_advancing = state == QAudio::ActiveState;
}

int QtAudioOutput::write(const int16_t *samples, int frames)
{
    if (!m_sink || frames <= 0)
        return 0;
    // A full ring takes fewer frames than offered, possibly none; the caller learns the number
    // from the result and still holds the rest.
    const size_t taken = m_ring.write(
        reinterpret_cast<const char *>(samples), size_t(frames) * bytesPerFrame, bytesPerFrame);
    return int(taken / bytesPerFrame);
}

int64_t QtAudioOutput::playedFrames()
{
    if (!m_sink)
        return -1;
    if (m_restartPending)
        return 0;
    std::lock_guard lock(m_clockMutex);
    int64_t us = m_playedUs;
    if (m_advancing) {
        const auto since = std::chrono::steady_clock::now() - m_sampledAt;
        // A sample 30 ms old adds 30 ms, one 80 ms old adds only 50, so the clock halts soon if
        // the audio thread stops sampling.
        us += std::min<int64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(since).count(), maxCarryUs);
    }
    // The carried-on estimate may run ahead of the next sample: never report going back.
    m_reportedUs = std::max(m_reportedUs, us);
    return m_reportedUs * media::AudioFormat::sampleRate / 1000000;
}

void QtAudioOutput::setPaused(bool paused)
{
    if (!m_sink)
        return;
    QMetaObject::invokeMethod(m_context.get(), [this, paused] {
        if (paused) {
            if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState)
                m_sink->suspend();
            m_pump->stop();
            // With the pump stopped no further samples come, so this last one records the
            // suspended state and clears m_advancing; otherwise playedFrames() would carry the
            // clock on past the pause.
            measure();
        } else {
            if (m_sink->state() == QAudio::SuspendedState)
                m_sink->resume();
            m_pump->start();
        }
    });
}

} // namespace qdv
