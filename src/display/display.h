// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "abstract_display_window.h"
#include "twips_control.h"
#include "windows.h"

#include <QMenu>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace qdv {

// The display window: hosts the player in Picture1, keeps it centred and shows
// scroll bars when the player is larger than the client area. All geometry is
// in twips.
class DisplayWindow : public AbstractDisplayWindow
{
    Q_OBJECT
public:
    explicit DisplayWindow(const PlayerFactory &factory);
    ~DisplayWindow() override;

    Player &MediaPlayer1() override { return *m_player; }

    // Outer size (frame and title bar included) and client size.
    float Width() const;
    float Height() const;
    float ScaleWidth() const;
    float ScaleHeight() const;
    // Writing the outer size runs Form_Resize inside the write when the size changes.
    void setWidth(float twips);
    void setHeight(float twips);

    // The outer size written from the player's, bars and title bar included.
    void fitToPlayer() override;

    void Form_Resize();
    void recalcdisplay();
    void HScroll1_change();
    void VScroll1_change();
    void Timer1_Timer();

    // The player's notifications and the file-name display.
    void MediaPlayer1_EndOfStream(int result);
    void MediaPlayer1_NewStream();
    void MediaPlayer1_FileChanged();
    void ShowFileName(const QString &path) override;

    // Picture1's background colour as &H00BBGGRR&.
    void setPicture1BackColor(std::int32_t color) override;

    // The picture's context menu (frame_menu.cpp), made on first use.
    QMenu &frameMenu();

    TwipsControl Picture1;
    ScrollBarControl VScroll1;
    ScrollBarControl HScroll1;
    QTimer Timer1;
    QTimer Timer2;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The frame keys and the picture's context menu (display_input.cpp).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void installInput();
    void showFrameMenu(const QPoint &globalPos);
    void resizeIfChanged();
    QRect availableArea() const;
    QRect controllerFrame() const;
    QSize frameAllowance() const;
    QSize wantedFrame() const;
    QRect room();
    void keepInRoom();
    void placeWhenFramed();
    void placeBesideController(bool mapped);
    QPoint frameOffset() const;
    void moveFrameTo(QPoint frameTopLeft);
    void onePass();
    QSize frameExtra() const;

    std::unique_ptr<Player> m_player;
    QMenu *m_frameMenu = nullptr;
    QSize m_handledSize;
    float m_writtenWidth = -1, m_writtenHeight = -1;
    bool m_shownOnce = false;
    // Where the window may lie: found when a new size is wanted, kept while
    // the same size is written again (a hand-made size is undone, the window
    // is not moved at every tick).
    QRect m_room;
    bool m_roomChanged = false;
    bool m_placed = false;
    bool m_framedPlaceChecked = false;
    QPoint m_placedAt; // the frame's first place, kept for the first second
};

} // namespace qdv
