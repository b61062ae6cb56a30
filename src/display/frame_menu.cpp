// SPDX-License-Identifier: GPL-3.0-or-later
// The context menu of the display window's picture: the frame on screen saved
// or copied, its position copied, and the list of the clip's gaps.
#include "display.h"
#include "errors.h"

#include "frame_saving.h"
#include "show_to_front.h"
#include "video_frame.h"
#include "windows.h"

#include <QAction>
#include <QMenu>

namespace qdv {

namespace {

    struct MenuRow
    {
        const char *name;
        const char *text;
    };

    // clang-format off
const MenuRow kMenu[] = {
    {"saveFrame", "Save frame as PNG…"},
    {"copyFrame", "Copy frame"},
    {"copyPosition", "Copy position"},
    {"showGaps", "Show gaps"},
};
    // clang-format on

} // namespace

QMenu &DisplayWindow::frameMenu()
{
    // Built once and owned by this window as its parent, so the connections below are made a
    // single time.
    if (m_frameMenu)
        return *m_frameMenu;
    m_frameMenu = new QMenu(this);
    m_frameMenu->setObjectName(QStringLiteral("frameMenu"));
    for (const MenuRow &row : kMenu) {
        if (QLatin1String(row.name) == QLatin1String("showGaps"))
            m_frameMenu->addSeparator();
        QAction *action = m_frameMenu->addAction(QString::fromUtf8(row.text));
        // The object name ties a row to its handler: the lambda below looks the action up by it,
        // so a name changed in kMenu must change in the on() call too.
        action->setObjectName(QString::fromLatin1(row.name));
    }
    // Connects one named row to its handler, which is copied into the slot because this lambda is
    // gone when the item is chosen. The rows must already exist, as findChild searches the
    // finished menu.
    const auto on = [this](const char *name, auto run) {
        QAction *action = m_frameMenu->findChild<QAction *>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, run] {
            // The frame on screen when the item is chosen.
            try {
                // The pointer is held while the handler runs, and without a frame the choice does
                // nothing. Exceptions are caught here so that none passes through Qt's signal
                // delivery.
                if (const media::FramePtr frame = m_player->frameOnScreen())
                    run(*frame);
            } catch (const std::exception &error) {
                endHandler(__func__, error);
            }
        });
    };
    on("saveFrame", [this](const media::VideoFrame &frame) {
        frame_saving::saveAs(this, frame, m_player->mediaInfoString(Player::ClipPath));
    });
    on("copyFrame", [](const media::VideoFrame &frame) { frame_saving::copyPicture(frame); });
    on("copyPosition", [](const media::VideoFrame &frame) { frame_saving::copyPosition(frame); });
    // The frame is not used, but going through on() means that the gaps, too, are listed only
    // while a frame is on screen.
    on("showGaps", [this](const media::VideoFrame &) {
        AbstractGapsWindow &list = windows::gaps();
        list.showGapsOf(m_player->mediaInfoString(Player::ClipPath));
        showToFront(list);
    });
    return *m_frameMenu;
}

void DisplayWindow::showFrameMenu(const QPoint &globalPos)
{
    QMenu &menu = frameMenu();
    // Stays false if asking for the frame throws, so the menu still opens with its items disabled.
    bool hasFrame = false;
    try {
        hasFrame = m_player->frameOnScreen() != nullptr;
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
    for (QAction *action : menu.actions())
        action->setEnabled(hasFrame);
    // popup() returns at once, so playback may go on under the open menu; the handlers therefore
    // fetch the frame again instead of using the one tested here.
    menu.popup(globalPos);
}

} // namespace qdv
