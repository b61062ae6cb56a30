// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace qdv {

// The component's own controls under the picture: a play/pause button, a seek bar in
// frames and the position as text. The two control flags show and hide their parts;
// with both off the bar is hidden and takes no room. UI thread only.
class PlayerControls : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerControls(QWidget *parent);

    // Flag 23: the transport button; flag 1086: the seek bar and the position.
    void setButtonShown(bool shown);
    void setPositionShown(bool shown);
    bool anyShown() const { return m_buttonShown || m_positionShown; }
    // The bar's height while shown, in pixels.
    int barHeight() const;

    void setPlaying(bool playing);
    void setFrameCount(int frames);
    // Moves the seek bar and the text; ignored while the user holds the thumb.
    void setPosition(int frame, const QString &text);
    // What the frame on screen is: its time, picture type and marks.
    void setDetails(const QString &text);
    QString details() const;

signals:
    void playPauseClicked();
    void seekRequested(int frame);

private:
    void userMovedSlider();
    void updateVisibility();

    QToolButton *m_playPause = nullptr;
    QSlider *m_seek = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_details = nullptr;
    bool m_buttonShown = true;
    bool m_positionShown = true;
    bool m_playing = false;
    bool m_iconSet = false;
};

} // namespace qdv
