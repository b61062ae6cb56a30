#include "engine.h"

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

// The colour matrix swscale should use for this frame: the stream's own, or
// BT.709 for an HD picture that does not say (swscale would assume BT.601).
static int colorspaceOf(const AVFrame *f)
{
    switch (f->colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    default:
        return f->height >= 720 || f->width >= 1280 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool BgraConverter::convert(
    const VideoFrame &frame, uint8_t *dst, int dstWidth, int dstHeight, int dstStride)
{
    const AVFrame *f = frame.avFrame();
    if (!f || !dst || dstWidth <= 0 || dstHeight <= 0 || f->width <= 0 || f->height <= 0)
        return false;
    AVPixelFormat src = AVPixelFormat(f->format);
    // Deprecated full-range JPEG formats: tell swscale the range explicitly.
    bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
    switch (src) {
    case AV_PIX_FMT_YUVJ420P:
        src = AV_PIX_FMT_YUV420P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        src = AV_PIX_FMT_YUV422P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        src = AV_PIX_FMT_YUV444P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ440P:
        src = AV_PIX_FMT_YUV440P;
        fullRange = true;
        break;
    default:
        break;
    }
    int flags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    if (dstWidth == f->width && dstHeight == f->height)
        flags = SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    m_sws = sws_getCachedContext(m_sws, f->width, f->height, src, dstWidth, dstHeight,
        AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(src);
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        const int *coefs = sws_getCoefficients(colorspaceOf(f));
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
