// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bgra_converter.h"
#include "video_frame.h"

#include <QImage>

namespace qdv {

// Converts decoded frames for the picture on screen: QImage::Format_RGB32 at
// the image's size, through the engine's converter with its fast scaling.
// One converter per thread; this one lives on the UI thread.
class FrameConverter
{
public:
    // Writes the frame into image (already of the wanted size and format).
    bool convert(const media::VideoFrame &frame, QImage &image);

private:
    media::BgraConverter m_bgra { media::BgraConverter::Scaling::Fast };
};

} // namespace qdv
