// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frame_code.h"
#include "video_surface.h"

#include <QImage>
#include <QTransform>

// The number of the frame the widget shows, read from its own rendering: the picture
// area is grabbed like a screenshot and the frame code decoded from the pixels.
// turnBack undoes a display rotation before reading. -1 when no code can be read.
inline int shownFrameCode(qdv::VideoSurface *surface, int turnBack = 0)
{
    QImage image = surface->grab(surface->pictureRect()).toImage();
    if (turnBack != 0)
        image = image.transformed(QTransform().rotate(turnBack));
    image = image.convertToFormat(QImage::Format_RGB32);
    return qdvReadFrameCode(
        image.constBits(), image.width(), image.height(), int(image.bytesPerLine()));
}
