// SPDX-License-Identifier: GPL-3.0-or-later
// Live scrubbing: while the slider's thumb is dragged, each position it passes
// asks the player for its exact frame. The player's requests replace older
// unanswered ones, so the picture is always the exact frame of a position the
// thumb passed, and keeps up as well as the decoder can. The release runs the
// slider's Change handler as before and lands on the release position.
#include "controller.h"

#include "player.h"

namespace qdv {

void Controller::Slider1_Scroll(int value)
{
    try {
        Image4_Click();
        player().setCurrentPosition(double(value));
    } catch (const std::exception &) {
        // no clip: the thumb moves alone
    }
}

} // namespace qdv
