// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_stacking.h"

#include <QWidget>

namespace qdv::platform {

std::int32_t SetWindowPos(QWidget *window, int insertAfter, int, int, int, int, unsigned flags)
{
    if (!window || (insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST))
        return 0;
    const bool onTop = insertAfter == HWND_TOPMOST;
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // Changing the flag hides a shown window; its place and size are kept.
        const bool wasVisible = window->isVisible();
        const QRect geometry = window->geometry();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->setGeometry(geometry);
        if (wasVisible)
            window->show();
    }
    if (flags & SWP_SHOWWINDOW)
        window->show();
    return 1;
}

} // namespace qdv::platform
