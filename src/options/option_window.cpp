// SPDX-License-Identifier: GPL-3.0-or-later
#include "option_window.h"

#include "caption_button.h"
#include "common_dialog.h"

#include "player.h"
#include "twips.h"
#include "windows.h"

namespace qdv {

namespace {

    struct ButtonRow
    {
        QPushButton *OptionWindow::*member;
        const char *name;
        const char *caption;
        const char *toolTip;
        int left, top, width, height;
        int displaySize; // -1: not a size button
    };

    // The buttons in the order the window defines them, twips in the client area.
    // clang-format off
const ButtonRow kButtons[] = {
    {&OptionWindow::Command1, "Command1", "displayback color", "change ( display backcolor )", 1440, 720, 735, 855, -1},
    {&OptionWindow::wmpframes, "wmpframes", "frame", "( flame ) current mode", 1440, 0, 735, 720, -1},
    {&OptionWindow::wmptime, "wmptime", "time", "( time ) current mode", 1440, 0, 735, 735, -1},
    {&OptionWindow::fit, "fit", "fit to size", "view original size", 720, 1080, 735, 495, 4},
    {&OptionWindow::halfs, "halfs", "1/2", "view (screen * 1/2)", 720, 720, 735, 375, 7},
    {&OptionWindow::four, "four", "1/4", "view (screen * 1/4)", 720, 360, 735, 375, 6},
    {&OptionWindow::sixteen, "sixteen", "1/16", "view (screen * 1/16)", 720, 0, 735, 375, 5},
    {&OptionWindow::full, "full", "full screen", "view full screen", 0, 1080, 735, 495, 3},
    {&OptionWindow::half, "half", "50%", "view 50%", 0, 720, 735, 375, 1},
    {&OptionWindow::double_, "double", "200%", "view 200%", 0, 360, 735, 375, 2},
    {&OptionWindow::def, "def", "100%", "view 100%", 0, 0, 735, 375, 0},
};
    // clang-format on

    // What each unit button writes and shows.
    struct UnitRow
    {
        int displayMode;
        const char *unit;
    };
    const UnitRow kFrames { Player::Frames, "[frames]" };
    const UnitRow kSeconds { Player::Seconds, "[sec]" };

} // namespace

OptionWindow::OptionWindow()
    : SingleWindow(
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
        QStringLiteral("QDV    [WMP Option]"), 2160, 1560)
{
    // A palette of buttons beside the controller: window managers give such a
    // window a close box only, and so leave its narrow title bar to the caption.
    // The type reaches the window manager only once the native window exists.
    winId();
    setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
    for (const ButtonRow &row : kButtons) {
        auto *button = new CaptionButton(QString::fromUtf8(row.caption), this);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setToolTip(QString::fromUtf8(row.toolTip));
        button->setGeometry(twips::rect(row.left, row.top, row.width, row.height));
        this->*row.member = button;
        if (row.displaySize >= 0) {
            const int size = row.displaySize;
            connect(button, &QPushButton::clicked, this, [this, size] { sizeButton_Click(size); });
        }
    }
    // Tab order: def first, the colour button last.
    for (int i = int(std::size(kButtons)) - 1; i > 0; --i)
        setTabOrder(this->*kButtons[i].member, this->*kButtons[i - 1].member);
    wmpframes->hide();
    connect(wmpframes, &QPushButton::clicked, this, [this] { wmpframes_Click(); });
    connect(wmptime, &QPushButton::clicked, this, [this] { wmptime_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

namespace {
    // The clip's length in the player's unit of the moment; 0 when it has none.
    double lengthOf(Player &player)
    {
        try {
            return player.selectionEnd();
        } catch (const std::exception &) {
            return 0;
        }
    }
} // namespace

void OptionWindow::sizeButton_Click(int displaySize)
{
    try {
        windows::wmp().MediaPlayer1().setDisplaySize(displaySize);
    } catch (const std::exception &) {
        // a refused size changes nothing
    }
}

void OptionWindow::switchUnit(int displayMode)
{
    try {
        const UnitRow &unit = displayMode == Player::Frames ? kFrames : kSeconds;
        Player &player = windows::wmp().MediaPlayer1();
        const double lengthBefore = lengthOf(player);
        player.setDisplayMode(unit.displayMode);
        QPushButton *clicked = displayMode == Player::Frames ? wmpframes : wmptime;
        QPushButton *other = displayMode == Player::Frames ? wmptime : wmpframes;
        clicked->hide();
        other->show();
        windows::controller().unitChanged(
            QString::fromLatin1(unit.unit), lengthBefore, lengthOf(player));
    } catch (const std::exception &) {
        // ends at the failing step; what was done stays
    }
}

void OptionWindow::wmpframes_Click()
{
    switchUnit(Player::Frames);
}

void OptionWindow::wmptime_Click()
{
    switchUnit(Player::Seconds);
}

void OptionWindow::Command1_Click()
{
    CommonDialog &dialog = windows::controller().commonDialog();
    dialog.CancelError = true;
    try {
        dialog.ShowColor();
        windows::wmp().setPicture1BackColor(dialog.Color);
    } catch (const std::exception &) {
        // a cancelled dialog leaves the colour as it was
    }
}

} // namespace qdv
