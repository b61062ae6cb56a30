// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace media {

// How the requests of the open clip were answered, counted since open().
struct EngineStats
{
    int64_t answeredFromCache = 0; // the frame was decoded before it was asked for
    int64_t answeredByDecoding = 0; // the answer waited for its frame to be decoded
    // Pictures the decoder gave out in the run that made the last answer by
    // decoding, up to and including the frame asked for: every pass counts
    // (a seek retried from an earlier start point, a run decoded again);
    // frames that no other refers to and that lie before it are not decoded
    // at all. Pictures the decoder keeps to itself (those before a recovery
    // point's refresh is complete) are not counted.
    int64_t lastAnswerPictures = 0;
    // Decoding runs that went back to their start to decode it again one
    // frame at a time because the decoder reported damage, as of the last
    // answer by decoding (a clean clip has none).
    int64_t runsRedoneExactly = 0;
    // Of those, the ones in the run that made the last answer by decoding.
    int64_t lastAnswerRunsRedone = 0;
    // Every picture the video decoder gave since open(): for requests,
    // prefetch and playback (the index's own decoding not counted).
    int64_t picturesDecoded = 0;
    // Playback: pictures decoded while playing, and frames shown.
    int64_t playPictures = 0;
    int64_t playShown = 0;
    // Milliseconds from the start of open() to its return with the first
    // picture, and to the end of the exact index's build on its own thread
    // (-1 while it runs). The index is published once both are done.
    double openMs = 0;
    double indexBuiltMs = -1;
};

} // namespace media
