// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_errors.h"

#include "ffmpeg_log_pass.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

namespace {

    // The least severe report that counts. Warnings and notes are of the
    // stream as a whole (H.264's reorder buffer grown, MPEG-4's packed
    // B-frames, a truncated header) and come from clean files too.
    constexpr int countedLevel = AV_LOG_ERROR;
    // The one note that is damage: the error-resilience code concealed
    // parts of a picture (a slice lost without an error of its own is
    // reported only here).
    constexpr const char *concealment = "concealing ";

    // Reports (by the start of their format) of an H.264 decoder mending its
    // list of reference pictures: a reference the stream names is not there,
    // and the decoder substitutes another, drops the command or the oldest
    // reference, the same way on every run and in every frame thread. After
    // a seek to an open GOP or an intra refresh they concern the pictures
    // that refer to frames before the start point, which are not shown.
    // They conceal nothing: damage inside a picture is still reported as a
    // macroblock or slice error and as concealment, and a lost picture
    // leaves its slot empty.
    constexpr const char *referenceRepairs[] = {
        "mmco: unref short failure",
        "reference picture missing during reorder",
        "Missing reference picture, default is",
        "co located POCs unavailable",
        "number of reference frames (",
    };

} // namespace

bool DecoderErrors::counts(int level, const char *fmt)
{
    if (!fmt)
        return level <= countedLevel;
    if (level > countedLevel)
        return level <= AV_LOG_INFO
            && std::strncmp(fmt, concealment, std::strlen(concealment)) == 0;
    for (const char *repair : referenceRepairs) {
        if (std::strncmp(fmt, repair, std::strlen(repair)) == 0)
            return false;
    }
    return true;
}

void DecoderErrors::installLogWatch()
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(&DecoderErrors::log); });
}

void DecoderErrors::watch(AVCodecContext *ctx)
{
    installLogWatch();
    ctx->opaque = this;
}

void DecoderErrors::log(void *avcl, int level, const char *fmt, va_list args)
{
    if (avcl && counts(level, fmt)) {
        const AVClass *cls = *static_cast<const AVClass *const *>(avcl);
        // Only the program's own decoders set `opaque`, and only to a counter.
        if (cls == avcodec_get_class()) {
            auto *ctx = static_cast<const AVCodecContext *>(avcl);
            if (ctx->opaque && av_codec_is_decoder(ctx->codec)
                && ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
                auto *errors = static_cast<DecoderErrors *>(ctx->opaque);
                errors->m_count.fetch_add(1, std::memory_order_acq_rel);
                if (level <= AV_LOG_ERROR)
                    errors->m_errors.fetch_add(1, std::memory_order_acq_rel);
            }
        }
    }
    passFfmpegLog(avcl, level, fmt, args);
}

} // namespace media
