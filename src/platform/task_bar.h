// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

namespace qdv::platform {

// Asks task bars to leave the window out (_NET_WM_STATE_SKIP_TASKBAR on X11).
// Call it while the window is not yet mapped, just before it is shown: the
// window system takes the state when it maps the window. Elsewhere (another
// platform, no native window yet) nothing happens.
void leaveOutOfTaskBar(QWindow &window);

// Tells the window manager that the window belongs to `owner`
// (WM_TRANSIENT_FOR), for a window of a type Qt gives no transient parent to,
// such as a full-screen picture. Also called before the window is mapped.
void makeTransientFor(QWindow &window, QWindow &owner);

} // namespace qdv::platform
