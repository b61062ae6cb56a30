// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "video_frame.h"

#include <cstdint>

struct SwsContext;

namespace media {

// Converts frames to 32-bit BGRA (QImage::Format_RGB32 on little-endian) at any
// size with swscale, using the stream's own colour matrix and range (BT.709
// when the stream says so or is HD and says nothing). Keeps its swscale
// context between calls, and sets its colour details again only when they
// change: use one converter per thread.
class BgraConverter
{
public:
    enum class Scaling {
        // Bicubic scaling with accurate rounding and full chroma
        // interpolation: for pictures that are compared or saved.
        Exact,
        // swscale's fast paths: an unscaled conversion when the sizes match,
        // bilinear scaling otherwise, for the picture on screen. Measured on
        // 1080p 4:2:0: 1.6 ms unscaled, against 28 ms for Exact, and no
        // different to look at at display size.
        Fast,
    };

    explicit BgraConverter(Scaling scaling = Scaling::Exact);
    ~BgraConverter();
    BgraConverter(const BgraConverter &) = delete;
    BgraConverter &operator=(const BgraConverter &) = delete;

    // Writes dstWidth x dstHeight pixels to dst (dstStride bytes per row).
    // Returns false when the frame cannot be converted.
    bool convert(const VideoFrame &frame, uint8_t *dst, int dstWidth, int dstHeight, int dstStride);

private:
    // Makes m_sws fit this conversion; false when swscale cannot.
    bool prepare(const VideoFrame &frame, int dstWidth, int dstHeight);
    int flagsFor(bool sameSize) const;

    Scaling m_scaling;
    SwsContext *m_sws = nullptr;
    // What m_sws was made for.
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_srcFormat = -1;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
    int m_colorspace = -1; // -1: colour details not set yet
    bool m_fullRange = false;
};

} // namespace media
