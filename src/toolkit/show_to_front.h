// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace qdv {

// Shows a window and brings it to the front, activated: also a window that is
// shown already but covered by others.
void showToFront(QWidget &window);

} // namespace qdv
