// SPDX-License-Identifier: GPL-3.0-or-later
#include "sws_colour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace media {

// Translates a decoded frame's colour tags into the matrix constant and plain pixel format swscale
// takes; both functions only read the frame and keep no state.
int swsColorspace(const AVFrame *f)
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
        // Unspecified and unlisted matrices go by size, where either dimension is enough: 1280x544
        // gets BT.709, 720x576 gets BT.601.
        return f->height >= 720 || f->width >= 1280 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

AVPixelFormat swsSourceFormat(const AVFrame *f, bool &fullRange)
{
    // Written before the switch so every path sets it; the YUVJ cases override the tag, since
    // their format itself means full range.
    fullRange = f->color_range == AVCOL_RANGE_JPEG;
    switch (AVPixelFormat(f->format)) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        fullRange = true;
        return AV_PIX_FMT_YUV440P;
    default:
        return AVPixelFormat(f->format);
    }
}

} // namespace media
