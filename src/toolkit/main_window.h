// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace qdv {

// The program's main window (the controller), which owns the About window and
// the message boxes. The main window names itself when it is made; it is
// forgotten when it is destroyed.
void setMainWindow(QWidget *window);

// Makes a window one that the main window owns, each time it is shown while
// the main window is on screen: transient for it and left out of the task bar.
// A window manager then keeps it above the main window and minimizes and
// restores it with the main window, whose task-bar entry brings both back.
// Shown while no main window is on screen, the window stays a window of its
// own with its own entry, so that it can still be found.
void ownByMainWindow(QWidget &window);

// The same for a dialog and the window it was opened from (its parent
// widget's window), such as a save dialog opened from the display window.
void ownByParent(QWidget &dialog);

} // namespace qdv
