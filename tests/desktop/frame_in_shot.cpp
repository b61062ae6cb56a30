// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the frame number that a screenshot shows inside a window's area: finds
// the fixture's picture by its grey lower half, then decodes the frame code of
// its upper half. Prints the number, or -1 when no picture or code is found.
//   frame_in_shot SHOT.png X Y WIDTH HEIGHT
#include "frame_code.h"

#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>

namespace {

bool isGrey(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r > 60 && r < 120;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: frame_in_shot SHOT.png X Y WIDTH HEIGHT\n");
        return 2;
    }
    QImage shot(QString::fromLocal8Bit(argv[1]));
    if (shot.isNull()) {
        std::fprintf(stderr, "frame_in_shot: cannot read %s\n", argv[1]);
        return 2;
    }
    const QRect area = QRect(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]))
                           .intersected(shot.rect());
    const QImage img = shot.copy(area).convertToFormat(QImage::Format_RGB32);
    // Rows that hold a long run of the grey: the picture's lower half.
    int top = -1, bottom = -1, left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y) {
        int run = 0, bestRun = 0, bestEnd = 0;
        for (int x = 0; x < img.width(); ++x) {
            run = isGrey(img.pixel(x, y)) ? run + 1 : 0;
            if (run > bestRun) {
                bestRun = run;
                bestEnd = x;
            }
        }
        if (bestRun >= 40) {
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, bestEnd - bestRun + 1);
            right = std::max(right, bestEnd);
        }
    }
    if (top < 0) {
        std::printf("-1\n");
        return 0;
    }
    const int half = bottom - top + 1;
    const QRect picture(left, bottom + 1 - 2 * half, right - left + 1, 2 * half);
    const QImage pic = img.copy(picture);
    std::printf("%d\n",
        qdvReadFrameCode(pic.constBits(), pic.width(), pic.height(), int(pic.bytesPerLine())));
    return 0;
}
