// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"

#include "frame_code.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

std::string fixture(const std::string &name)
{
    // With the variable unset the path is relative, so the clips are then looked for under the
    // working directory.
    const char *dir = std::getenv("QDV_FIXTURE_DIR");
    return std::string(dir ? dir : "fixtures") + "/" + name;
}

std::string nameOfFile(const std::string &file)
{
    std::string name = file;
    for (char &c : name) {
        // The cast matters: isalnum() on a negative char is undefined. Names that differ only in
        // punctuation come out equal, as a-b.ts and a_b.ts both give a_b_ts.
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

namespace {

// A checksum of a decoded picture: every plane, visible pixels only.
std::string checksumOfPicture(const AVFrame &f)
{
    const auto format = static_cast<AVPixelFormat>(f.format);
    // Alignment 1 packs the rows without padding, so two frames with different line sizes but the
    // same pixels get the same checksum.
    const int size = av_image_get_buffer_size(format, f.width, f.height, 1);
    if (size <= 0)
        return "no picture";
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    av_image_copy_to_buffer(packed.data(), size, f.data, f.linesize, format, f.width, f.height, 1);
    uint8_t digest[16];
    av_md5_sum(digest, packed.data(), size);
    // 32 digits and a terminator. Each snprintf ends with a zero that the next one overwrites; the
    // last lands in hex[32].
    char hex[2 * sizeof digest + 1];
    for (size_t i = 0; i < sizeof digest; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

} // namespace

Reference decodeSequentially(const std::string &path)
{
    Reference ref;
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("reference: cannot open " + path);
    // Owned from here on, so that the throws below close the file too.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> fmtOwner(
        fmt, [](AVFormatContext *f) { avformat_close_input(&f); });
    avformat_find_stream_info(fmt, nullptr);
    int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        throw std::runtime_error("reference: no video");
    AVStream *st = fmt->streams[stream];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext *)> decOwner(
        dec, [](AVCodecContext *c) { avcodec_free_context(&c); });
    avcodec_parameters_to_context(dec, st->codecpar);
    dec->pkt_timebase = st->time_base;
    if (avcodec_open2(dec, codec, nullptr) < 0)
        throw std::runtime_error("reference: no decoder");
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int64_t first = AV_NOPTS_VALUE;
    auto take = [&] {
        // Takes frames until the decoder wants more input, has ended or fails; one packet may
        // yield none or several.
        while (avcodec_receive_frame(dec, frame) >= 0) {
            ref.codes.push_back(qdvReadFrameCodeLuma(
                frame->data[0], frame->width, frame->height, frame->linesize[0]));
            ref.checksums.push_back(checksumOfPicture(*frame));
            int64_t t = frame->best_effort_timestamp;
            // Time zero is the first frame that has a timestamp; frames before it get NaN. With a
            // time base of 1/12800, a frame 512 ticks later is at 0.04 s.
            if (first == AV_NOPTS_VALUE)
                first = t;
            ref.times.push_back(
                t == AV_NOPTS_VALUE ? NAN : (double(t) - double(first)) * av_q2d(st->time_base));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == stream) {
            avcodec_send_packet(dec, pkt);
            take();
        }
        av_packet_unref(pkt);
    }
    // A null packet starts draining: the decoder still holds frames delayed for reordering, and
    // without this the last ones would be missing.
    avcodec_send_packet(dec, nullptr);
    take();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    return ref;
}

int codeOf(const media::VideoFrame &frame)
{
    const int w = frame.width(), h = frame.height();
    std::vector<unsigned char> bgra(size_t(w) * h * 4);
    media::BgraConverter converter;
    // -2 tells a failed conversion from a picture whose code cannot be read (-1).
    if (!converter.convert(frame, bgra.data(), w, h, w * 4))
        return -2;
    return qdvReadFrameCode(bgra.data(), w, h, w * 4);
}

std::string checksumOf(const media::VideoFrame &frame)
{
    // Hashes the frame before any BGRA conversion, by the same routine as the reference, so the
    // two can be compared directly.
    return checksumOfPicture(*frame.avFrame());
}

media::FramePtr smallPicture(int64_t n)
{
    AVFrame *f = av_frame_alloc();
    if (!f)
        throw std::runtime_error("small picture: no memory");
    f->width = 64;
    f->height = 32;
    f->format = AV_PIX_FMT_YUV420P;
    // Needs the size and format set above. The planes are allocated but not filled, so their pixel
    // values mean nothing.
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        throw std::runtime_error("small picture: no buffer");
    }
    return std::make_shared<const media::VideoFrame>(f, n, double(n) / 25);
}
