// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways the player could draw a frame, timed on this machine's display:
//   raster: the frame converted to RGB32 (done by the engine's swscale converter, timed
//           separately by bench_player) and copied with QPainter::drawImage;
//   opengl: the frame uploaded as a texture each time and drawn as a scaled quad by a
//           QOpenGLWidget (on Mesa's llvmpipe when there is no GPU).
// Each repaint() is timed until the pixels reach the window (glFinish / backing-store
// flush). Run it on the display the program uses, e.g. DISPLAY=:57 under Xvfb.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int repaints = 120;

QImage testFrame(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return image;
}

class RasterView : public QWidget
{
public:
    QImage frame;
    bool smooth = false;
    RasterView() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.drawImage(rect(), frame);
    }
};

class GlView : public QOpenGLWidget, protected QOpenGLFunctions
{
public:
    QImage frame;
    QString renderer;

protected:
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        renderer = QString::fromLatin1(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    }
    void paintGL() override
    {
        // Qt's GL paint engine uploads the changed image as a texture and draws a
        // scaled quad: a fresh upload every frame, as playback would do.
        QPainter painter(this);
        painter.drawImage(rect(), frame);
        painter.end();
        glFinish();
    }
};

void report(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf(
        "%-44s median %6.2f ms  p90 %6.2f ms\n", what, ms[ms.size() / 2], ms[ms.size() * 9 / 10]);
}

template<typename View>
std::vector<double> timeRepaints(View &view, const QImage &frame)
{
    view.frame = frame;
    std::vector<double> ms;
    for (int i = 0; i < repaints; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.repaint();
        QApplication::sync();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QSize target(1280, 720);
    const QImage exact = testFrame(target);
    const QImage full = testFrame(QSize(1920, 1080));

    RasterView raster;
    raster.resize(target);
    raster.show();
    QApplication::processEvents();
    report("raster, 1280x720 frame copied", timeRepaints(raster, exact));
    report("raster, 1920x1080 frame scaled to 1280x720", timeRepaints(raster, full));
    raster.smooth = true;
    report("raster, 1920x1080 smooth-scaled to 1280x720", timeRepaints(raster, full));
    raster.hide();

    GlView gl;
    gl.resize(target);
    gl.show();
    QApplication::processEvents();
    if (!gl.isValid()) {
        std::printf("opengl: no context on this display\n");
        return 0;
    }
    timeRepaints(gl, full); // warm up the context
    std::printf("opengl renderer: %s\n", qPrintable(gl.renderer));
    report("opengl, 1920x1080 upload + quad at 1280x720", timeRepaints(gl, full));
    return 0;
}
