// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_surface.h"

#include "display_size.h"

#include <QPaintEvent>
#include <QPainter>

namespace qdv {

VideoSurface::VideoSurface(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("videoSurface");
    // Every pixel is painted in paintEvent: no background erase, so no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void VideoSurface::setVideo(QSize displayed, int rotationDegrees)
{
    m_displayed = displayed;
    m_rotation = ((rotationDegrees % 360) + 360) % 360;
    update();
}

void VideoSurface::clear()
{
    m_frame = QImage();
    m_index = -1;
    m_displayed = QSize();
    m_rotation = 0;
    update();
}

void VideoSurface::setFrame(const QImage &frame, qint64 index)
{
    m_frame = frame;
    m_index = index;
    if (!m_painting)
        update(pictureRect());
}

QRect VideoSurface::pictureRect() const
{
    if (m_displayed.isEmpty())
        return QRect();
    const QSize fitted = fitInto(m_displayed, size());
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize VideoSurface::frameSize() const
{
    const QSize shown = pictureRect().size() * devicePixelRatio();
    if (shown.isEmpty())
        return QSize();
    return (m_rotation == 90 || m_rotation == 270) ? shown.transposed() : shown;
}

void VideoSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect picture = pictureRect();
    const QRegion around = QRegion(event->rect()).subtracted(QRegion(picture));
    for (const QRect &r : around)
        painter.fillRect(r, Qt::black);
    if (picture.isEmpty() || !event->rect().intersects(picture))
        return;
    if (m_beforePaint) {
        const qint64 before = m_frame.cacheKey();
        m_painting = true;
        m_beforePaint();
        m_painting = false;
        // A new frame that this paint draws only in part: the rest of it follows at once.
        const QRegion shown = QRegion(picture).intersected(visibleRegion());
        if (m_frame.cacheKey() != before && !shown.subtracted(event->region()).isEmpty())
            update(picture);
    }
    if (m_frame.isNull()) {
        painter.fillRect(picture, Qt::black);
        return;
    }
    if (m_rotation == 0 && m_frame.size() == frameSize()) {
        // Converted for this view's device pixels: drawn as it is, pixel for pixel,
        // also where the ratio is fractional and the logical size rounds.
        QImage devicePixels = m_frame;
        devicePixels.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPointF(picture.topLeft()), devicePixels);
    } else if (m_rotation == 0) {
        painter.drawImage(picture, m_frame);
    } else {
        painter.translate(QRectF(picture).center());
        painter.rotate(m_rotation);
        const QSize upright = (m_rotation == 180) ? picture.size() : picture.size().transposed();
        painter.drawImage(
            QRect(QPoint(-upright.width() / 2, -upright.height() / 2), upright), m_frame);
    }
    emit painted(m_index);
}

void VideoSurface::resizeEvent(QResizeEvent *)
{
    emit frameSizeChanged();
}

} // namespace qdv
