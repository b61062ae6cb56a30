#pragma once

#include <QLabel>

namespace qdv {

// A picture stretched to the control's size, with a border style (0 none,
// 1 a thin single line) and the mouse events of the transport pictures.
// The second press of a double click raises DblClick, not a second Click.
class ImageControl : public QLabel
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget *parent);

    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

signals:
    void mouseDown();
    void mouseUp();
    void click();
    void dblClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_borderStyle = 0;
    bool m_afterDoubleClick = false;
};

// The three transport bitmaps: grey field, darker edge, blue symbol.
enum class TransportSymbol { Play, Pause, Stop };
QPixmap transportPicture(TransportSymbol symbol);

} // namespace qdv
