#include "frame_converter.h"

#include "sws_colour.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace qdv {

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_sws);
}

bool FrameConverter::convert(const media::VideoFrame &frame, QImage &image)
{
    const AVFrame *f = frame.avFrame();
    if (!f || image.isNull() || image.format() != QImage::Format_RGB32 || f->width <= 0
        || f->height <= 0)
        return false;
    bool fullRange = false;
    const AVPixelFormat src = media::swsSourceFormat(f, fullRange);
    const int colorspace = media::swsColorspace(f);
    const int w = image.width(), h = image.height();
    const bool rebuilt = !m_sws || f->width != m_srcWidth || f->height != m_srcHeight
        || src != m_srcFormat || w != m_dstWidth || h != m_dstHeight;
    if (rebuilt) {
        const int flags = (w == f->width && h == f->height) ? SWS_POINT : SWS_BILINEAR;
        sws_freeContext(m_sws);
        m_sws = sws_getContext(
            f->width, f->height, src, w, h, AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr);
        m_srcWidth = f->width;
        m_srcHeight = f->height;
        m_srcFormat = src;
        m_dstWidth = w;
        m_dstHeight = h;
        m_colorspace = -1;
    }
    if (!m_sws)
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(src);
    const bool yuv = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    if (yuv && (colorspace != m_colorspace || fullRange != m_fullRange)) {
        // Brightness 0, contrast and saturation 1.0 (16.16 fixed point); full-range output.
        sws_setColorspaceDetails(m_sws, sws_getCoefficients(colorspace), fullRange ? 1 : 0,
            sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_colorspace = colorspace;
        m_fullRange = fullRange;
    }
    uint8_t *dst[4] = { image.bits(), nullptr, nullptr, nullptr };
    const int dstLines[4] = { int(image.bytesPerLine()), 0, 0, 0 };
    return sws_scale(m_sws, f->data, f->linesize, 0, f->height, dst, dstLines) == h;
}

} // namespace qdv
