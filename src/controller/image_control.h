// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace qdv {

// A picture stretched to the control's size, with a border style (0 none,
// 1 a thin single line) and the mouse events of the transport pictures.
// The second press of a double click raises DblClick, not a second Click.
// For the keyboard and screen readers it is a button: Tab gives it focus,
// Space or Enter presses it, and the accessibility tree shows a button named
// by its accessible name (or its tool tip) with a press action.
class ImageControl : public QLabel
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget *parent);

    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

    // A press without the mouse, as a click on it: MouseDown, MouseUp, Click.
    void press();

signals:
    void mouseDown();
    void mouseUp();
    void click();
    void dblClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int m_borderStyle = 0;
    bool m_afterDoubleClick = false;
};

// The three transport bitmaps: grey field, darker edge, blue symbol.
enum class TransportSymbol { Play, Pause, Stop };
QPixmap transportPicture(TransportSymbol symbol);

} // namespace qdv
