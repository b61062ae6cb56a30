// SPDX-License-Identifier: GPL-3.0-or-later
// The display window's keys and its picture's context menu. The keys are the
// controller's: they run its step, play and slider handlers, so stepping here
// leaves the controller's controls as its buttons would.
#include "display.h"
#include "errors.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

namespace qdv {

// The player's own widget too: in full screen it is a window of its own and
// its keys do not reach this one.
void DisplayWindow::installInput()
{
    installEventFilter(this);
    if (QWidget *picture = m_player->widget())
        picture->installEventFilter(this);
}

bool DisplayWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        try {
            if (windows::controller().frameKey(static_cast<QKeyEvent *>(event)))
                return true;
        } catch (const std::exception &error) {
            endHandler(__func__, error);
        }
    } else if (event->type() == QEvent::ContextMenu && watched == m_player->widget()) {
        showFrameMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qdv
