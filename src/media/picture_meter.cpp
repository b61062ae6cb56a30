// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_meter.h"

#include "undecoded_parts.h"

#include <atomic>
#include <cstring>

namespace media {

namespace {

    std::atomic<int64_t> g_now { 0 };
    std::atomic<int64_t> g_peak { 0 };

    void add(int64_t bytes)
    {
        const int64_t now = g_now.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        int64_t peak = g_peak.load(std::memory_order_relaxed);
        while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }

    // The counted reference lets go of the decoder's own buffer (back to its pool).
    void release(void *opaque, uint8_t *)
    {
        AVBufferRef *inner = static_cast<AVBufferRef *>(opaque);
        g_now.fetch_sub(int64_t(inner->size), std::memory_order_relaxed);
        av_buffer_unref(&inner);
    }

    void clearBuffers(AVFrame &frame)
    {
        for (AVBufferRef *buf : frame.buf) {
            if (buf)
                std::memset(buf->data, 0, buf->size);
        }
    }

    // The decoder's own allocation (its buffer pool), each plane's buffer
    // wrapped in one that counts it while any reference to it is alive.
    int countedBuffer(AVCodecContext *ctx, AVFrame *frame, int flags)
    {
        const int ret = avcodec_default_get_buffer2(ctx, frame, flags);
        if (ret < 0)
            return ret;
        // A decoder on one thread (the one that decodes damaged stretches)
        // decodes onto cleared or marked buffers: the parts of a damaged
        // picture it leaves undecoded (HEVC conceals nothing) then show the
        // same however and whenever the frame is decoded, not what the buffer
        // held before. H.264 and HEVC pictures carry a mark that shows such
        // parts, on every thread (undecoded_parts.h).
        const bool oneThread = ctx->thread_count <= 1;
        if (marksUndecoded(*ctx))
            markUndecoded(*frame, oneThread);
        else if (oneThread)
            clearBuffers(*frame);
        for (AVBufferRef *&buf : frame->buf) {
            if (!buf)
                continue;
            AVBufferRef *counted = av_buffer_create(buf->data, buf->size, &release, buf, 0);
            if (!counted) {
                av_frame_unref(frame);
                return AVERROR(ENOMEM);
            }
            add(int64_t(buf->size));
            buf = counted;
        }
        return 0;
    }

} // namespace

void meterPictures(AVCodecContext *ctx)
{
    if (ctx->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    ctx->get_buffer2 = &countedBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
    // Frame threads call it from their own threads, which it allows (this
    // FFmpeg still asks to be told, and warns otherwise).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ctx->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

PictureBytes picturesAlive()
{
    return { g_now.load(std::memory_order_relaxed), g_peak.load(std::memory_order_relaxed) };
}

void resetPicturePeak()
{
    g_peak.store(g_now.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace media
