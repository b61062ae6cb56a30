// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The play queue: the frames playback decoded, in order, waiting for the
// presentation thread to show each when the play clock reaches its time.
// The video thread fills it, the presentation thread takes from it; each
// sleeps on a wake-up of its own here. Owns its lock. Begun and stopped under
// the request box's lock, together with the play state: its frames are
// shown only while the playback they belong to runs.

#include "play_clock.h"
#include "thread_annotations.h"
#include "video_frame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>

namespace media {

class PlayQueue
{
public:
    // A clip opens: empty, nothing playing.
    void open();
    // The clip closes: the presentation thread returns.
    void close();
    bool closed() const;

    // Playback `serial` runs: empty, with room for `capacity` frames of
    // `frameDur` seconds each.
    void begin(uint64_t serial, size_t capacity, double frameDur);
    // Its playback paused, stopped or ended: nothing more is shown.
    void stop();
    void clear();

    // Video thread. False when the frame belongs to another playback.
    bool push(uint64_t serial, FramePtr frame);
    bool hasRoom() const;
    // True when there is room; else waits up to `most` for a frame to be
    // taken or shown, or playback to stop, and says false (look again).
    bool hasRoomElseWait(std::chrono::duration<double> most);
    // Waits up to `most` for a frame to be taken or shown, or playback to stop.
    void waitForChange(std::chrono::duration<double> most);
    // Every frame queued was shown (none waits, none is being handed out).
    bool empty() const;
    // The number of the frame to show next; `n` when none waits.
    int64_t frontOr(int64_t n) const;

    // Presentation thread: the frame to show now, taken from the queue once
    // `clock` reaches its time, and the serial of its playback; nullptr when
    // it was dropped as late, or the wait for it ended early (look again).
    FramePtr takeDue(const PlayClock &clock, uint64_t &serial);
    // The frame taken was handed out.
    void shown();

private:
    mutable Mutex m_mutex;
    // Presentation thread: a frame queued, playback begun or stopped, closing.
    std::condition_variable m_frameWake;
    // Video thread: a frame taken or shown, playback stopped, closing.
    std::condition_variable m_spaceWake;
    bool m_closed GUARDED_BY(m_mutex) = true;
    bool m_running GUARDED_BY(m_mutex) = false; // the playback of m_serial runs
    uint64_t m_serial GUARDED_BY(m_mutex) = 0; // of the play() the frames belong to
    size_t m_capacity GUARDED_BY(m_mutex) = 0;
    std::deque<FramePtr> m_frames GUARDED_BY(m_mutex);
    double m_frameDur GUARDED_BY(m_mutex) = 0;
    bool m_showing GUARDED_BY(m_mutex) = false; // the presentation thread is handing one out
};

} // namespace media
