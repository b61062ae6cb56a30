// SPDX-License-Identifier: GPL-3.0-or-later
#include "play_queue.h"

#include "engine_tuning.h"

#include <algorithm>

namespace media {

// Hands decoded frames from one thread to another under a single mutex. begin sets the serial that
// push checks, and takeDue sleeps until the front frame is due, then pops it. Two wake-ups keep
// the waiters apart: m_frameWake for takeDue, m_spaceWake for the thread that fills the queue.
// Each frame takeDue returns must be followed by shown, or empty stays false.
void PlayQueue::open()
{
    MutexLock lock(m_mutex);
    m_closed = false;
    m_running = false;
    m_frames.clear();
}

void PlayQueue::close()
{
    MutexLock lock(m_mutex);
    m_closed = true;
    m_frameWake.notify_all();
    m_spaceWake.notify_all();
}

bool PlayQueue::closed() const
{
    MutexLock lock(m_mutex);
    return m_closed;
}

void PlayQueue::begin(uint64_t serial, size_t capacity, double frameDur)
{
    MutexLock lock(m_mutex);
    m_serial = serial;
    m_capacity = capacity;
    m_frames.clear();
    m_frameDur = frameDur;
    m_running = true;
    m_frameWake.notify_all();
}

void PlayQueue::stop()
{
    MutexLock lock(m_mutex);
    m_running = false;
    m_frameWake.notify_all();
    m_spaceWake.notify_all();
}

void PlayQueue::clear()
{
    MutexLock lock(m_mutex);
    m_frames.clear();
}

bool PlayQueue::push(uint64_t serial, FramePtr frame)
{
    MutexLock lock(m_mutex);
    // Room is not checked here: callers ask hasRoom first. A frame pushed after stop is still
    // accepted, since stop keeps m_serial, but it is not handed out while m_running is false.
    if (serial != m_serial)
        return false;
    m_frames.push_back(std::move(frame));
    m_frameWake.notify_all();
    return true;
}

bool PlayQueue::hasRoom() const
{
    MutexLock lock(m_mutex);
    return m_frames.size() < m_capacity;
}

bool PlayQueue::hasRoomElseWait(std::chrono::duration<double> most)
{
    MutexLock lock(m_mutex);
    if (m_frames.size() < m_capacity)
        return true;
    lock.waitFor(m_spaceWake, most);
    return false;
}

void PlayQueue::waitForChange(std::chrono::duration<double> most)
{
    MutexLock lock(m_mutex);
    // A single wait with no condition: a wake-up sent just before it is missed, so `most` bounds
    // the delay and the caller has to check its own condition again.
    lock.waitFor(m_spaceWake, most);
}

bool PlayQueue::empty() const
{
    MutexLock lock(m_mutex);
    return m_frames.empty() && !m_showing;
}

int64_t PlayQueue::frontOr(int64_t n) const
{
    MutexLock lock(m_mutex);
    return m_frames.empty() ? n : m_frames.front()->index();
}

FramePtr PlayQueue::takeDue(const PlayClock &clock, uint64_t &serial)
{
    MutexLock lock(m_mutex);
    while (!m_closed && !(m_running && !m_frames.empty()))
        lock.wait(m_frameWake);
    if (m_closed)
        return nullptr;
    FramePtr frame = m_frames.front();
    const double wait = frame->time() - clock.now();
    if (wait > 0) {
        const auto sleep = std::chrono::duration<double>(std::min(wait, tuning::maxPlaySleep));
        lock.waitFor(m_frameWake, std::chrono::duration_cast<std::chrono::microseconds>(sleep));
        return nullptr; // due now, or stopped meanwhile: look again
    }
    m_frames.pop_front();
    m_spaceWake.notify_all();
    // Late, and a later frame is due already: it would replace this one at once.
    const double now = clock.now();
    // If lateFrames were 2 and frames lasted 0.04 s, a frame for 1.00 would be dropped after 1.08,
    // provided the next is due too. The last frame queued is handed out however late it is.
    if (frame->time() + tuning::lateFrames * m_frameDur < now && !m_frames.empty()
        && m_frames.front()->time() <= now)
        return nullptr;
    serial = m_serial;
    m_showing = true;
    return frame;
}

void PlayQueue::shown()
{
    MutexLock lock(m_mutex);
    m_showing = false;
    m_spaceWake.notify_all(); // the end of playback waits for the last one
}

} // namespace media
