// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the memory budget is shared between the decoders and the cache. A
// decoder with T frame threads holds about T + decoderHeldFrames pictures of
// its own; the index's decoding pass, while it runs, holds as many for its
// threads. The thread counts are chosen so that these and the smallest cache
// fit into the budget, whatever picture size the file declares.

extern "C" {
#include <libavcodec/codec_par.h>
}

#include <cstdint>

namespace media {

class FrameIndex;

struct DecodePlan
{
    int threads = 1; // frame threads of the video decoder
    int indexThreads = 1; // of the index's decoding pass
    int64_t pictureBytes = 0; // one decoded picture
    int64_t videoHeldFrames = 0; // pictures the video decoder holds
    int64_t indexHeldFrames = 0; // pictures the index's decoding pass holds
};

// The bytes of one decoded picture of these parameters.
int64_t pictureBytes(const AVCodecParameters &par);

// The default frame threads for pictures of `pixels` when the CPUs give
// `byCpus`: all of them from tuning::fullThreadsPixels up, fewer in
// proportion to the area below it, at least tuning::minSmallPictureThreads
// (and never more than byCpus).
int defaultThreadsForPicture(int byCpus, int64_t pixels);

// The most threads, up to `requested`, whose pictures fit into `budgetBytes`
// plus tuning::decoderMarginBytes; `indexDecodes` counts the index's decoding
// pass too (which runs on one thread where one is requested). Throws
// MediaError when even one thread does not fit.
DecodePlan planDecoding(
    const AVCodecParameters &par, int64_t budgetBytes, int requested, bool indexDecodes);

// What the cache has to hold for stepping and playback to find their frames
// there: a budget by picture size alone keeps far more small pictures than
// anything asks for (1,500 at 640x360 in 512 MiB).
struct CacheNeed
{
    int64_t pixels = 0; // of one picture
    double fps = 0; // the clip's frame rate (0: unknown)
    int64_t longestGop = 0; // frames from one start point to the next (0: unknown)
};

// The frames the cache needs: whichever is most of the stretch filled behind
// a step back at its full depth, the GOP the user is in with the frames
// fetched ahead of it, and the play queue with the frames decoded ahead of it.
int64_t cacheFramesNeeded(const CacheNeed &need);

// The budget that holds `need` besides the decoders' own `heldPictures`
// (pictures of `pictureBytes`), within `ceiling`, the budget by picture size.
int64_t budgetForNeed(
    const CacheNeed &need, int64_t pictureBytes, int64_t heldPictures, int64_t ceiling);

// The most frames from one start point of the index to the next (or to the
// end, after the last).
int64_t longestGop(const FrameIndex &index);

} // namespace media
