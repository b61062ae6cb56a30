// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace qdv {

// The picture area: draws the current frame fitted into its rectangle with the video's
// display aspect, black around it. Frames mostly come converted at frameSize() (by the
// before-paint call, just before they are drawn), so painting is a plain copy; one of
// another size (a picture at the frame's own size during playback) is scaled while
// painting, and a rotation of 90/180/270 degrees is applied then too. The image is replaced
// whole, never written while shown, so a frame is never half drawn. UI thread only.
class VideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *parent);

    // displayed: the video's size with sample aspect ratio and rotation applied.
    void setVideo(QSize displayed, int rotationDegrees);
    void clear();
    // index: the frame's number, reported back by painted().
    void setFrame(const QImage &frame, qint64 index);
    // Called at the start of every paint of the picture, before it is drawn: the frame can
    // be brought up to date there (setFrame), so that only frames about to be painted are
    // converted.
    void setBeforePaint(std::function<void()> beforePaint)
    {
        m_beforePaint = std::move(beforePaint);
    }
    const QImage &frame() const { return m_frame; }

    // Where the picture lies inside the surface, in pixels.
    QRect pictureRect() const;
    // The size the engine should scale a decoded frame to (before rotation), in device pixels.
    QSize frameSize() const;

signals:
    // The surface changed size: the current frame should be converted again.
    void frameSizeChanged();
    // The frame with this number was just painted.
    void painted(qint64 index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_frame;
    qint64 m_index = -1;
    std::function<void()> m_beforePaint;
    bool m_painting = false; // inside paintEvent: a new frame is drawn by this paint
    QSize m_displayed;
    int m_rotation = 0;
};

} // namespace qdv
