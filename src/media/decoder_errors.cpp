#include "decoder_errors.h"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

namespace {

    // The least severe report that counts: the error-resilience code says
    // at this level that it concealed a damaged picture.
    constexpr int countedLevel = AV_LOG_INFO;

} // namespace

void DecoderErrors::watch(AVCodecContext *ctx)
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(&DecoderErrors::log); });
    ctx->opaque = this;
}

void DecoderErrors::log(void *avcl, int level, const char *fmt, va_list args)
{
    if (avcl && level <= countedLevel) {
        const AVClass *cls = *static_cast<const AVClass *const *>(avcl);
        // Only the program's own decoders set `opaque`, and only to a counter.
        if (cls == avcodec_get_class()) {
            auto *ctx = static_cast<const AVCodecContext *>(avcl);
            if (ctx->opaque && av_codec_is_decoder(ctx->codec)
                && ctx->codec_type == AVMEDIA_TYPE_VIDEO)
                static_cast<DecoderErrors *>(ctx->opaque)
                    ->m_count.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    av_log_default_callback(avcl, level, fmt, args);
}

} // namespace media
