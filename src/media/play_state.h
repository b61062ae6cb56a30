// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace media {

// Whether the engine plays the clip (Engine::PlayState).
enum class PlayState { Stopped, Paused, Playing };

} // namespace media
