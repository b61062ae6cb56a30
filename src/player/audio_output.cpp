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

AudioRing::AudioRing(size_t capacityBytes)
    : m_buffer(capacityBytes)
{
}

size_t AudioRing::write(const char *data, size_t bytes, size_t unit)
{
    std::lock_guard lock(m_mutex);
    size_t n = std::min(bytes, m_buffer.size() - m_size);
    n -= n % unit;
    const size_t tail = (m_head + m_size) % m_buffer.size();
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

// The sink pulls from the ring through this device; readData runs on the audio thread.
class QtAudioOutput::Device : public QIODevice
{
public:
    explicit Device(QtAudioOutput *owner)
        : m_owner(owner)
    {
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return qint64(m_owner->m_ring.queued()) + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Until the sink has restarted, the ring holds the next run's sound: keep it.
        if (m_owner->m_restartPending || maxSize <= 0)
            return 0;
        const size_t n = m_owner->m_ring.read(data, size_t(maxSize));
        m_owner->m_consumedBytes += int64_t(n);
        return qint64(n);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QtAudioOutput *m_owner;
};

QtAudioOutput::QtAudioOutput()
    : m_ring(size_t(media::AudioFormat::sampleRate) * bytesPerFrame / 4) // a quarter second
{
}

QtAudioOutput::~QtAudioOutput()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            if (m_sink)
                m_sink->stop();
            delete m_sink;
            delete m_device;
            m_sink = nullptr;
            m_device = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

bool QtAudioOutput::open()
{
    if (m_opened)
        return hasDevice();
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
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, device, format] {
            auto *sink = new QAudioSink(device, format, m_context.get());
            // 80 ms inside the sink: small enough for a prompt pause, big enough not to
            // underrun when the machine is busy.
            sink->setBufferSize(format.bytesForDuration(80000));
            m_device = new Device(this);
            m_device->open(QIODevice::ReadOnly);
            m_meter = new QTimer(sink);
            m_meter->setInterval(10);
            QObject::connect(m_meter, &QTimer::timeout, sink, [this] { measure(); });
            m_sink = sink;
        },
        Qt::BlockingQueuedConnection);
    return true;
}

void QtAudioOutput::reset()
{
    if (!m_sink)
        return;
    m_restartPending = true;
    m_ring.clear();
    QMetaObject::invokeMethod(m_context.get(), [this] { restartSink(); });
}

void QtAudioOutput::restartSink()
{
    m_sink->stop();
    m_consumedBytes = 0;
    m_sinkBuffered = 0;
    m_restartPending = false;
    m_sink->start(m_device);
    m_meter->start();
}

void QtAudioOutput::measure()
{
    if (m_sink->state() == QAudio::StoppedState)
        return;
    m_sinkBuffered = std::max<int64_t>(0, m_sink->bufferSize() - m_sink->bytesFree());
}

int QtAudioOutput::write(const int16_t *samples, int frames)
{
    if (!m_sink || frames <= 0)
        return 0;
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
    return std::max<int64_t>(0, m_consumedBytes - m_sinkBuffered) / bytesPerFrame;
}

void QtAudioOutput::setPaused(bool paused)
{
    if (!m_sink)
        return;
    QMetaObject::invokeMethod(m_context.get(), [this, paused] {
        if (paused) {
            if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState)
                m_sink->suspend();
            m_meter->stop();
        } else {
            if (m_sink->state() == QAudio::SuspendedState)
                m_sink->resume();
            m_meter->start();
        }
    });
}

} // namespace qdv
