// SPDX-License-Identifier: GPL-3.0-or-later
#include "show_to_front.h"

#include <QWidget>

namespace qdv {

void showToFront(QWidget &window)
{
    // show() alone leaves a minimized window minimized, so that state is cleared with
    // showNormal().
    if (window.isMinimized())
        window.showNormal();
    else
        window.show();
    window.raise();
    window.activateWindow();
}

} // namespace qdv
