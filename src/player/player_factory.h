// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "player.h"

#include <memory>

namespace qdv {

// Builds the component that the display window hosts in Picture1.
std::unique_ptr<Player> createPlayer(QWidget *parent);

} // namespace qdv
