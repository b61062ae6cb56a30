// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "video_frame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qdv {

// The one-frame mailbox between the engine's threads and the UI thread: an engine thread
// parks the newest frame, the UI thread takes it and tells when its picture is painted.
// A frame posted to wait for the paint (stepping) waits, `paintWait` at most, while the
// picture taken before is not painted yet: the engine then decodes no faster than
// pictures reach the screen, and decoding pictures that a newer one would replace before
// they are seen takes no time from the paint.
class FrameMailbox
{
public:
    explicit FrameMailbox(std::chrono::milliseconds paintWait);

    // Any thread: parks `frame` (a frame not taken yet is replaced); true when none was
    // parked, so the caller has the UI thread take it.
    bool post(const media::FramePtr &frame, uint64_t serial, bool afterPaint);
    struct Taken
    {
        media::FramePtr frame;
        uint64_t serial = 0;
    };
    // UI thread: the newest frame; the mailbox is empty after it.
    Taken take();
    // UI thread: the picture of the frame taken last is painted, or will not be.
    void pictureDone();
    // Drops a frame not taken; the picture counts as done.
    void clear();

    // Frames replaced before they were taken.
    int64_t superseded() const;
    // Threads waiting in post() for a paint (for tests).
    int waiting() const;

private:
    const std::chrono::milliseconds m_paintWait;
    mutable std::mutex m_mutex;
    std::condition_variable m_painted;
    media::FramePtr m_frame;
    uint64_t m_serial = 0;
    bool m_posted = false;
    // A frame was posted and its picture is not painted yet.
    bool m_pending = false;
    int64_t m_superseded = 0;
    int m_waiting = 0;
};

} // namespace qdv
