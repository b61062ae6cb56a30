#include "player_factory.h"

#include "no_clip_player.h"

namespace qdv {

std::unique_ptr<Player> createPlayer(QWidget *parent)
{
    return std::make_unique<NoClipPlayer>(parent);
}

} // namespace qdv
