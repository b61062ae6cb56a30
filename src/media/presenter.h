// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The presenter: the presentation thread's part. It shows the frames
// playback queued, each when the play clock reaches its time, through the
// request box (which refuses a frame of a playback that ended). It has no
// state of its own; it reaches the parts only through their methods.

#include "index_slot.h"
#include "play_clock.h"
#include "play_queue.h"
#include "request_box.h"

namespace media {

class Presenter
{
public:
    Presenter(RequestBox &box, const IndexSlot &indexSlot, PlayQueue &queue, const PlayClock &clock)
        : m_box(box)
        , m_indexSlot(indexSlot)
        , m_queue(queue)
        , m_clock(clock)
    {
    }

    // The presentation thread's loop, until the clip closes.
    void run();

private:
    void show(uint64_t serial, const FramePtr &frame);

    RequestBox &m_box;
    const IndexSlot &m_indexSlot;
    PlayQueue &m_queue;
    const PlayClock &m_clock;
};

} // namespace media
