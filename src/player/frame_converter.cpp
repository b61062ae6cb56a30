// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_converter.h"

namespace qdv {

// Converts a video frame into the caller's image, scaled to its size; the image must already be
// allocated as Format_RGB32.
bool FrameConverter::convert(const media::VideoFrame &frame, QImage &image)
{
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return false;
    return m_bgra.convert(
        frame, image.bits(), image.width(), image.height(), int(image.bytesPerLine()));
}

} // namespace qdv
