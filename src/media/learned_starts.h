// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where decoding really gives clean pictures, learned by seeking. A start
// point of the index is a keyframe or a recovery point; after a recovery
// point (periodic intra refresh, recovery-point SEI instead of IDR frames)
// the decoder gives no picture until the refresh has passed, and a damaged
// keyframe gives none worth showing. The first clean frame a seek yields is
// remembered, so that the next request for a frame before it starts earlier.
// Used by the video thread only.

#include "frame_index.h"

#include <unordered_map>

namespace media {

class LearnedStarts
{
public:
    // Forgets everything (a new index numbers frames afresh).
    void clear() { m_cleanFrom.clear(); }
    // The start point to decode from for frame n: the last one whose first
    // clean frame is at most n. Its anchor is that first clean frame.
    StartPoint startFor(const FrameIndex &index, int64_t n) const;
    // A seek to `start` gave `firstClean` as its first clean frame.
    void learn(const StartPoint &start, int64_t firstClean);
    // A seek to `start` gave a damaged picture first: never start there.
    void forbid(const StartPoint &start);

private:
    // First clean frame by start point (keyed by its packet's position).
    std::unordered_map<int64_t, int64_t> m_cleanFrom;
};

} // namespace media
