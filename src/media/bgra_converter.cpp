#include "engine.h"
#include "sws_colour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {

BgraConverter::BgraConverter() = default;

BgraConverter::~BgraConverter()
{
    sws_freeContext(m_sws);
}

bool BgraConverter::convert(
    const VideoFrame &frame, uint8_t *dst, int dstWidth, int dstHeight, int dstStride)
{
    const AVFrame *f = frame.avFrame();
    if (!f || !dst || dstWidth <= 0 || dstHeight <= 0 || f->width <= 0 || f->height <= 0)
        return false;
    bool fullRange = false;
    const AVPixelFormat src = swsSourceFormat(f, fullRange);
    int flags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    if (dstWidth == f->width && dstHeight == f->height)
        flags = SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    m_sws = sws_getCachedContext(m_sws, f->width, f->height, src, dstWidth, dstHeight,
        AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(src);
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int *coefs = sws_getCoefficients(swsColorspace(f));
        const int *dstCoefs = sws_getCoefficients(SWS_CS_DEFAULT);
        // brightness 0, contrast and saturation 1.0 in 16.16 fixed point
        sws_setColorspaceDetails(m_sws, coefs, fullRange ? 1 : 0, dstCoefs, 1, 0, 1 << 16, 1 << 16);
    }
    uint8_t *dstData[4] = { dst, nullptr, nullptr, nullptr };
    int dstLines[4] = { dstStride, 0, 0, 0 };
    int rows = sws_scale(m_sws, f->data, f->linesize, 0, f->height, dstData, dstLines);
    return rows == dstHeight;
}

} // namespace media
