#include "image_control.h"

#include <QMouseEvent>
#include <QPainter>

namespace qdv {

ImageControl::ImageControl(QWidget *parent)
    : QLabel(parent)
{
    setScaledContents(true);
    setFrameShape(QFrame::NoFrame);
}

void ImageControl::setBorderStyle(int style)
{
    m_borderStyle = style;
    setFrameShape(style == 1 ? QFrame::Box : QFrame::NoFrame);
    setLineWidth(1);
}

void ImageControl::mousePressEvent(QMouseEvent *event)
{
    m_afterDoubleClick = false;
    emit mouseDown();
    event->accept();
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp();
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && event->button() == Qt::LeftButton && !m_afterDoubleClick)
        emit click();
    m_afterDoubleClick = false;
    event->accept();
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_afterDoubleClick = true;
    emit mouseDown();
    if (event->button() == Qt::LeftButton)
        emit dblClick();
    event->accept();
}

QPixmap transportPicture(TransportSymbol symbol)
{
    const int width = symbol == TransportSymbol::Stop ? 27 : 28;
    const int height = 17;
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(0, 0, width - 1, height - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 255));
    const int cx = width / 2, cy = height / 2;
    switch (symbol) {
    case TransportSymbol::Play: {
        const QPoint triangle[] = {QPoint(cx - 4, cy - 5), QPoint(cx + 5, cy), QPoint(cx - 4, cy + 5)};
        p.drawPolygon(triangle, 3);
        break;
    }
    case TransportSymbol::Pause:
        p.drawRect(cx - 5, cy - 5, 3, 11);
        p.drawRect(cx + 2, cy - 5, 3, 11);
        break;
    case TransportSymbol::Stop:
        p.drawRect(cx - 5, cy - 5, 11, 11);
        break;
    }
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace qdv
