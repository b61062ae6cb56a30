// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace qdv {

// Centres a window's frame, title bar included, on the primary screen when it
// is first shown. A window manager puts the frame round a window only once it
// is mapped, so for a short while after that the window is moved until its
// frame is centred.
void centreWhenFirstShown(QWidget &window);

// Ends that centring now: the window has been given a place of its own.
void stopCentring(QWidget &window);

} // namespace qdv
