#include "memory_plan.h"

#include "media_error.h"
#include "engine_tuning.h"

#include <algorithm>
#include <string>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace media {

namespace {

    // Decoders allocate pictures with aligned rows.
    constexpr int pictureAlignment = 64;

    int64_t heldFrames(int threads)
    {
        return threads * tuning::picturesPerFrameThread + tuning::decoderHeldFrames;
    }

    int indexThreadsFor(int threads)
    {
        return tuning::indexDecodeThreads(threads);
    }

    // Pictures the decoders hold (and their tables, counted in pictures).
    int64_t decoderPictures(int threads, bool indexDecodes)
    {
        return heldFrames(threads) + (indexDecodes ? heldFrames(indexThreadsFor(threads)) : 0);
    }

    bool fits(int threads, bool indexDecodes, int64_t picture, int64_t budget)
    {
        const int64_t room = budget + tuning::decoderMarginBytes;
        return decoderPictures(threads, indexDecodes) + tuning::minCacheFrames
            <= room / std::max<int64_t>(1, picture);
    }

    bool leavesTheCacheItsShare(int threads, bool indexDecodes, int64_t picture, int64_t budget)
    {
        return decoderPictures(threads, indexDecodes) * picture
            <= budget / 10 * tuning::decoderShareTenths;
    }

    // The most threads up to `requested` that pass `ok`, or 0.
    template<class Ok>
    int mostThreads(int requested, Ok ok)
    {
        for (int threads = std::max(1, requested); threads >= 1; --threads) {
            if (ok(threads))
                return threads;
        }
        return 0;
    }

    std::string mib(int64_t bytes)
    {
        return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB";
    }

} // namespace

int64_t pictureBytes(const AVCodecParameters &par)
{
    auto format = AVPixelFormat(par.format);
    if (format == AV_PIX_FMT_NONE)
        format = AV_PIX_FMT_YUV420P;
    int bytes = av_image_get_buffer_size(format, par.width, par.height, pictureAlignment);
    if (bytes > 0)
        return bytes;
    // Sizes av_image refuses: 4:2:0 in 8 bits as the least it can be.
    return int64_t(std::max(par.width, 0)) * std::max(par.height, 0) * 3 / 2;
}

DecodePlan planDecoding(
    const AVCodecParameters &par, int64_t budgetBytes, int requested, bool indexDecodes)
{
    DecodePlan plan;
    plan.pictureBytes = pictureBytes(par);
    const int64_t picture = plan.pictureBytes;
    int threads = mostThreads(requested,
        [&](int t) { return leavesTheCacheItsShare(t, indexDecodes, picture, budgetBytes); });
    if (threads == 0)
        threads = mostThreads(
            requested, [&](int t) { return fits(t, indexDecodes, picture, budgetBytes); });
    if (threads == 0) {
        const int64_t need = (decoderPictures(1, indexDecodes) + tuning::minCacheFrames) * picture;
        throw MediaError("pictures of " + std::to_string(par.width) + "x"
            + std::to_string(par.height) + " need " + mib(need)
            + " to decode, more than the memory budget of " + mib(budgetBytes));
    }
    plan.threads = threads;
    plan.indexThreads = indexThreadsFor(threads);
    plan.videoHeldFrames = heldFrames(plan.threads);
    plan.indexHeldFrames = indexDecodes ? heldFrames(plan.indexThreads) : 0;
    return plan;
}

} // namespace media
