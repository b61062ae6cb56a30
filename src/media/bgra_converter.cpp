// SPDX-License-Identifier: GPL-3.0-or-later
#include "bgra_converter.h"

#include "sws_colour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {

BgraConverter::BgraConverter(Scaling scaling)
    : m_scaling(scaling)
{
}

BgraConverter::~BgraConverter()
{
    sws_freeContext(m_sws);
}

int BgraConverter::flagsFor(bool sameSize) const
{
    // With equal sizes no pixel is resampled, so point sampling loses nothing and costs least.
    if (m_scaling == Scaling::Fast)
        return sameSize ? SWS_POINT : SWS_BILINEAR;
    const int exact = SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    return (sameSize ? SWS_POINT : SWS_BICUBIC) | exact;
}

bool BgraConverter::prepare(const VideoFrame &frame, int dstWidth, int dstHeight)
{
    const AVFrame *f = frame.avFrame();
    bool fullRange = false;
    const AVPixelFormat src = swsSourceFormat(f, fullRange);
    // The context is rebuilt only when a size or the source format changes: going from 1920x1080
    // to 960x540 output rebuilds it, the next frame at 960x540 does not. A null context, as after
    // a failed attempt, is tried again on each call.
    if (!m_sws || f->width != m_srcWidth || f->height != m_srcHeight || src != m_srcFormat
        || dstWidth != m_dstWidth || dstHeight != m_dstHeight) {
        sws_freeContext(m_sws);
        m_sws = sws_getContext(f->width, f->height, src, dstWidth, dstHeight, AV_PIX_FMT_BGRA,
            flagsFor(dstWidth == f->width && dstHeight == f->height), nullptr, nullptr, nullptr);
        m_srcWidth = f->width;
        m_srcHeight = f->height;
        m_srcFormat = src;
        m_dstWidth = dstWidth;
        m_dstHeight = dstHeight;
        // A new context starts with swscale's default colour details, so the remembered ones are
        // voided to have them set again below.
        m_colorspace = -1;
    }
    if (!m_sws)
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(src);
    const int colorspace = swsColorspace(f);
    // RGB sources have no YUV matrix to apply, so their colour details stay untouched.
    const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    if (yuv && (colorspace != m_colorspace || fullRange != m_fullRange)) {
        // Brightness 0, contrast and saturation 1.0 (16.16 fixed point); full-range output.
        sws_setColorspaceDetails(m_sws, sws_getCoefficients(colorspace), fullRange ? 1 : 0,
            sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_colorspace = colorspace;
        m_fullRange = fullRange;
    }
    return true;
}

bool BgraConverter::convert(
    const VideoFrame &frame, uint8_t *dst, int dstWidth, int dstHeight, int dstStride)
{
    const AVFrame *f = frame.avFrame();
    // Must come before prepare(), which reads the frame without a check of its own.
    if (!f || !dst || dstWidth <= 0 || dstHeight <= 0 || f->width <= 0 || f->height <= 0)
        return false;
    if (!prepare(frame, dstWidth, dstHeight))
        return false;
    // BGRA is packed into a single plane, so only the first of swscale's four plane entries is
    // used.
    uint8_t *dstData[4] = { dst, nullptr, nullptr, nullptr };
    const int dstLines[4] = { dstStride, 0, 0, 0 };
    // The whole picture goes in as one slice, so success means dstHeight rows came out; an error
    // code or a short count gives false.
    return sws_scale(m_sws, f->data, f->linesize, 0, f->height, dstData, dstLines) == dstHeight;
}

} // namespace media
