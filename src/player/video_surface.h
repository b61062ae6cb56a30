#pragma once

#include <QImage>
#include <QWidget>

namespace qdv {

// The picture area: draws the current frame fitted into its rectangle with the video's
// display aspect, black around it. Frames mostly arrive already converted at frameSize(),
// so painting is a plain copy; one of another size (a downscaled picture during playback)
// is scaled while painting, and a rotation of 90/180/270 degrees is applied then too. The image is replaced whole, never written while shown, so a frame is
// never half drawn. UI thread only.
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
    QSize m_displayed;
    int m_rotation = 0;
};

} // namespace qdv
