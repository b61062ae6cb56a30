// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_mailbox.h"

namespace qdv {

FrameMailbox::FrameMailbox(std::chrono::milliseconds paintWait)
    : m_paintWait(paintWait)
{
}

bool FrameMailbox::post(const media::FramePtr &frame, uint64_t serial, bool afterPaint)
{
    std::unique_lock lock(m_mutex);
    if (afterPaint && m_pending) {
        ++m_waiting;
        // The wait releases the mutex, so take() and pictureDone() can run meanwhile. After a
        // timeout the frame is parked all the same.
        m_painted.wait_for(lock, m_paintWait, [&] { return !m_pending; });
        --m_waiting;
    }
    m_pending = true;
    if (m_frame)
        ++m_superseded;
    m_frame = frame;
    m_serial = serial;
    // One take() is already due and will find this newer frame, so a burst of posts queues one
    // call.
    if (m_posted)
        return false;
    m_posted = true;
    return true;
}

FrameMailbox::Taken FrameMailbox::take()
{
    std::lock_guard lock(m_mutex);
    Taken taken { std::move(m_frame), m_serial };
    m_frame.reset();
    m_posted = false;
    return taken;
}

void FrameMailbox::pictureDone()
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = false;
    }
    m_painted.notify_all();
}

void FrameMailbox::clear()
{
    {
        std::lock_guard lock(m_mutex);
        // m_posted stays as it is: a take() already queued still comes, gets a null frame and
        // resets the flag.
        m_frame.reset();
        m_pending = false;
    }
    m_painted.notify_all();
}

int64_t FrameMailbox::superseded() const
{
    std::lock_guard lock(m_mutex);
    return m_superseded;
}

int FrameMailbox::waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

} // namespace qdv
