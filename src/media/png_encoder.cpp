// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_encoder.h"

#include "av_ptr.h"
#include "bgra_converter.h"
#include "media_error.h"

namespace media {

namespace {

    // BGRA as the converter writes it, to the RGB24 rows the PNG encoder takes.
    void bgraToRgb(const std::vector<uint8_t> &bgra, int w, int h, AVFrame *rgb)
    {
        for (int y = 0; y < h; ++y) {
            const uint8_t *src = bgra.data() + size_t(y) * w * 4;
            // Rows are stepped by linesize, not 3 * w, because FFmpeg may pad each row for
            // alignment; the source rows are packed.
            uint8_t *dst = rgb->data[0] + size_t(y) * rgb->linesize[0];
            for (int x = 0; x < w; ++x) {
                // Blue and red swap places and alpha is dropped: bytes 10, 20, 30, 255 become 30,
                // 20, 10.
                dst[3 * x] = src[4 * x + 2];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x];
            }
        }
    }

} // namespace

std::vector<uint8_t> encodePng(const VideoFrame &frame)
{
    const int w = frame.width(), h = frame.height();
    if (w <= 0 || h <= 0)
        throw MediaError("the frame has no picture");
    // The size_t cast comes first so that the product is not computed in int, which large pictures
    // could overflow.
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    BgraConverter converter;
    if (!converter.convert(frame, bgra.data(), w, h, w * 4))
        throw MediaError("cannot convert the frame");

    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec)
        throw MediaError("no PNG encoder");
    CodecPtr ctx(avcodec_alloc_context3(codec));
    AvFramePtr rgb(av_frame_alloc());
    PacketPtr pkt(av_packet_alloc());
    if (!ctx || !rgb || !pkt)
        throw MediaError("out of memory");
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = AV_PIX_FMT_RGB24;
    // A still picture has no timing, but avcodec_open2 wants a valid time base from a video
    // encoder.
    ctx->time_base = { 1, 25 };
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        throw MediaError("cannot open the PNG encoder");
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = w;
    rgb->height = h;
    // Format, width and height must be set before this call, which sizes the buffer from them.
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        throw MediaError("out of memory");
    bgraToRgb(bgra, w, h, rgb.get());
    if (avcodec_send_frame(ctx.get(), rgb.get()) < 0
        || avcodec_receive_packet(ctx.get(), pkt.get()) < 0)
        throw MediaError("cannot encode the PNG");
    // Copied out because the packet frees its data when pkt goes out of scope.
    return std::vector<uint8_t>(pkt->data, pkt->data + pkt->size);
}

} // namespace media
