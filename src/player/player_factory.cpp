// SPDX-License-Identifier: GPL-3.0-or-later
#include "player_factory.h"

#include "video_player.h"

namespace qdv {

// The result owns the widget: destroy it before its parent, which would delete it too.
std::unique_ptr<Player> createPlayer(QWidget *parent)
{
    return std::make_unique<VideoPlayer>(parent);
}

} // namespace qdv
