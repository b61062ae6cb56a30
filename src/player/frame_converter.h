#pragma once

#include "engine.h"

#include <QImage>

struct SwsContext;

namespace qdv {

// Converts decoded frames to QImage::Format_RGB32 at the picture's size with swscale,
// keeping its fast paths: an unscaled conversion when the sizes match, bilinear scaling
// otherwise, and the stream's colour matrix and range (BT.709 for HD that says nothing).
// Measured on 1080p 4:2:0 here: 1.6 ms unscaled, against 28 ms with accurate rounding
// and full chroma interpolation, which look no different at display size.
// One converter per thread; this one lives on the UI thread.
class FrameConverter
{
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // Writes the frame into image (already of the wanted size and format).
    bool convert(const media::VideoFrame &frame, QImage &image);

private:
    SwsContext *m_sws = nullptr;
    // What m_sws was made for; the colour details are set again only when they change.
    int m_srcWidth = 0, m_srcHeight = 0, m_srcFormat = -1, m_dstWidth = 0, m_dstHeight = 0;
    int m_colorspace = -1;
    bool m_fullRange = false;
};

} // namespace qdv
