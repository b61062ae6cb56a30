// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

namespace qdv::platform {

// Asks task bars to leave the window out (_NET_WM_STATE_SKIP_TASKBAR on X11).
// Call it while the window is not yet mapped, just before it is shown: the
// window system takes the state when it maps the window. Elsewhere (another
// platform, no native window yet) nothing happens.
void leaveOutOfTaskBar(QWindow &window);

} // namespace qdv::platform
