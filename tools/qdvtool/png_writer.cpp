#include "png_writer.h"

#include "bgra_converter.h"

#include <fstream>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

void writePng(const media::VideoFrame &frame, const std::string &path)
{
    const int w = frame.width(), h = frame.height();
    std::vector<uint8_t> bgra(size_t(w) * h * 4);
    media::BgraConverter converter;
    if (!converter.convert(frame, bgra.data(), w, h, w * 4))
        throw media::MediaError("cannot convert the frame");

    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec)
        throw media::MediaError("no PNG encoder");
    auto freeCtx = [](AVCodecContext *c) { avcodec_free_context(&c); };
    std::unique_ptr<AVCodecContext, decltype(freeCtx)> ctx(avcodec_alloc_context3(codec), freeCtx);
    auto freeFrame = [](AVFrame *f) { av_frame_free(&f); };
    std::unique_ptr<AVFrame, decltype(freeFrame)> rgb(av_frame_alloc(), freeFrame);
    auto freePkt = [](AVPacket *p) { av_packet_free(&p); };
    std::unique_ptr<AVPacket, decltype(freePkt)> pkt(av_packet_alloc(), freePkt);
    if (!ctx || !rgb || !pkt)
        throw media::MediaError("out of memory");
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = AV_PIX_FMT_RGB24;
    ctx->time_base = { 1, 25 };
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0)
        throw media::MediaError("cannot open the PNG encoder");
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = w;
    rgb->height = h;
    if (av_frame_get_buffer(rgb.get(), 0) < 0)
        throw media::MediaError("out of memory");
    for (int y = 0; y < h; ++y) {
        const uint8_t *src = bgra.data() + size_t(y) * w * 4;
        uint8_t *dst = rgb->data[0] + size_t(y) * rgb->linesize[0];
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = src[4 * x + 2];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x];
        }
    }
    if (avcodec_send_frame(ctx.get(), rgb.get()) < 0
        || avcodec_receive_packet(ctx.get(), pkt.get()) < 0)
        throw media::MediaError("cannot encode the PNG");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(pkt->data), pkt->size);
    out.close();
    if (!out)
        throw media::MediaError("cannot write " + path);
}
