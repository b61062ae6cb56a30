// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_plan.h"

#include "engine_tuning.h"
#include "frame_index.h"
#include "frame_window.h"
#include "media_error.h"

#include <algorithm>
#include <cmath>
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

int defaultThreadsForPicture(int byCpus, int64_t pixels)
{
    using namespace tuning;
    const int scaled = int(std::ceil(byCpus * (double(pixels) / fullThreadsPixels)));
    return std::clamp(scaled, std::min(byCpus, minSmallPictureThreads), byCpus);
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
    // Asked for one thread, the index's pass keeps to one too (a second
    // would only add a thread and a decoder's copy on a single core); the
    // budget above counted it with its usual threads, which is the more.
    plan.indexThreads = requested == 1 ? 1 : indexThreadsFor(threads);
    plan.videoHeldFrames = heldFrames(plan.threads);
    plan.indexHeldFrames = indexDecodes ? heldFrames(plan.indexThreads) : 0;
    return plan;
}

int64_t cacheFramesNeeded(const CacheNeed &need)
{
    using namespace tuning;
    // Stepping back: the stretch behind is filled up to a share of the capacity.
    const int64_t behind = backFillFrames(need.pixels) * 100 / backFillPercent;
    // Stepping forward and after a jump: the GOP the user is in and the
    // frames fetched ahead (up to a share of the capacity). The window keeps
    // half of the GOP behind a jump; stepping back brings the rest by the
    // fill behind.
    const int64_t ahead = aheadMaxFrames * 10 / aheadShareTenths;
    const int64_t gop = (need.longestGop > 0 ? need.longestGop : assumedGopFrames) + aheadMaxFrames;
    // Playing: the frames decoded ahead and those queued (a quarter of the capacity).
    const double fps = need.fps > 0 ? need.fps : double(fallbackFps);
    const int64_t queued = int64_t(std::ceil(playQueueSeconds * fps));
    const int64_t play = std::max(playAheadFrames * 10 / playAheadShareTenths, 4 * queued);
    return std::max({ behind, ahead, gop, play, minWindowCapacity });
}

int64_t budgetForNeed(
    const CacheNeed &need, int64_t pictureBytes, int64_t heldPictures, int64_t ceiling)
{
    if (pictureBytes <= 0)
        return ceiling; // no picture yet to size by
    const int64_t pictures = cacheFramesNeeded(need) + std::max<int64_t>(0, heldPictures);
    // A need beyond what the ceiling holds is the ceiling (and no overflow).
    if (pictures > ceiling / pictureBytes)
        return ceiling;
    return pictures * pictureBytes;
}

int64_t longestGop(const FrameIndex &index)
{
    const auto &starts = index.starts();
    int64_t longest = 0, from = 0;
    for (const StartPoint &s : starts) {
        longest = std::max(longest, s.anchor - from);
        from = s.anchor;
    }
    return std::max(longest, index.count() - from);
}

} // namespace media
