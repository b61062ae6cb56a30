#pragma once

// The stretch of frames the video thread keeps and fetches around its
// target: mostly behind when stepping backwards, ahead when stepping forwards.

#include "frame_index.h"

#include <cstdint>

namespace media {

struct FrameWindow
{
    int64_t keepFrom = 0, keepTo = 0; // cache frames in this range
    int64_t behind = 0, ahead = 0; // prefetch this many before / after the target
};

// The window around `target` for steps in `direction` (-1 back, +1 forward)
// when the cache holds `capacity` frames.
FrameWindow windowFor(int64_t target, int direction, int64_t capacity);

// Decoding on from `last` (the reader's last frame) reaches frame n sooner
// than a seek to n's start point.
bool reachableForward(int64_t last, int64_t n, const FrameIndex &index);

} // namespace media
