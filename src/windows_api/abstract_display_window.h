// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <cstdint>

namespace qdv {

class Player;

// The display window as the other windows reach it, through windows::wmp():
// a window they show and keep on top, its player, and what they ask of it.
// The display window (src/display) is the one that is.
class AbstractDisplayWindow : public QWidget
{
public:
    using QWidget::QWidget;

    // The player component the window hosts.
    virtual Player &MediaPlayer1() = 0;
    // Shows the last component of `path` in the controller's file-name box.
    virtual void ShowFileName(const QString &path) = 0;
    // The window's outer size follows the player's, bars and title bar included.
    virtual void fitToPlayer() = 0;
    // Picture1's background colour as &H00BBGGRR&.
    virtual void setPicture1BackColor(std::int32_t color) = 0;
};

} // namespace qdv
