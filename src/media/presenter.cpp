// SPDX-License-Identifier: GPL-3.0-or-later
#include "presenter.h"

namespace media {

// Passes due frames from the queue to the box until the queue closes; a null frame just means
// another look.
void Presenter::run()
{
    while (!m_queue.closed()) {
        uint64_t serial = 0;
        if (FramePtr frame = m_queue.takeDue(m_clock, serial))
            show(serial, frame);
    }
}

void Presenter::show(uint64_t serial, const FramePtr &frame)
{
    const bool shown = m_box.deliver(frame, serial, RequestBox::Answer::Played, 0, {}, m_indexSlot);
    m_box.countShown(shown);
    // Needed even when the box refused the frame, as takeDue marked it as showing.
    m_queue.shown();
}

} // namespace media
