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

// The most threads, up to `requested`, whose pictures fit into `budgetBytes`
// plus tuning::decoderMarginBytes; `indexDecodes` counts the index's decoding
// pass too. Throws MediaError when even one thread does not fit.
DecodePlan planDecoding(
    const AVCodecParameters &par, int64_t budgetBytes, int requested, bool indexDecodes);

} // namespace media
