// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound.h"

namespace media {

void Sound::setClip(MovieFilePtr file, int stream, double clipOffset)
{
    clear();
    m_file = std::move(file);
    m_stream = stream;
    m_clipOffset = clipOffset;
}

void Sound::clear()
{
    std::unique_ptr<AudioWorker> old;
    {
        MutexLock lock(m_mutex);
        old = std::move(m_worker);
    }
    old.reset(); // joins its thread, outside the lock the clock needs
}

void Sound::setOutput(AudioOutput *output)
{
    std::unique_ptr<AudioWorker> old;
    {
        MutexLock lock(m_mutex);
        if (m_output == output)
            return;
        old = std::move(m_worker);
        m_output = output;
    }
    old.reset();
}

namespace {

    double secondsOf(std::chrono::steady_clock::time_point t)
    {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    }

} // namespace

void Sound::start(double from)
{
    AudioWorker *worker;
    AudioOutput *output;
    {
        MutexLock lock(m_mutex);
        if (!m_output || m_stream < 0)
            return;
        if (!m_worker)
            m_worker = std::make_unique<AudioWorker>(m_file, m_stream, m_clipOffset, m_output);
        worker = m_worker.get();
        output = m_output;
        // Until the sound's reports come, the clock runs on from here.
        m_clock.start(from, secondsOf(std::chrono::steady_clock::now()));
        m_playing = true;
        m_lastPosition = -1;
    }
    worker->stop();
    output->reset();
    output->setPaused(false);
    worker->start(from);
}

void Sound::stop(bool dropSound)
{
    AudioWorker *worker;
    AudioOutput *output;
    {
        MutexLock lock(m_mutex);
        worker = m_worker.get();
        output = m_output;
        m_playing = false;
    }
    if (!worker || !output)
        return;
    worker->stop();
    if (dropSound)
        output->reset();
    else
        output->setPaused(true);
}

std::optional<double> Sound::clock() const
{
    MutexLock lock(m_mutex);
    if (!m_worker || !m_output || !m_playing)
        return std::nullopt;
    const int64_t played = m_output->playedFrames();
    if (played < 0)
        return std::nullopt; // no device: the engine's steady clock
    const double now = secondsOf(std::chrono::steady_clock::now());
    if (!m_worker->running())
        return m_clock.at(now); // no sound handed out yet: on from the start
    const double position = m_worker->startSeconds() + double(played) / AudioFormat::sampleRate;
    // Once all the sound has been handed out and the output stops moving,
    // the clock runs on steadily from where it was.
    const bool ranOut = m_worker->finished() && position == m_lastPosition;
    m_lastPosition = position;
    if (!ranOut)
        m_clock.follow(position, now);
    return m_clock.at(now);
}

std::string Sound::failure() const
{
    MutexLock lock(m_mutex);
    return m_worker ? m_worker->failure() : std::string();
}

} // namespace media
