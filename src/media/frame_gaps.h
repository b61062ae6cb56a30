// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a recording dropped or repeated frames: the one rule that the tool's
// list of gaps, the program's list and the mark on its control bar share.

#include "video_frame.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace media {

// A step in time counts as a drop once at least one whole frame is missing,
// that is from one and a half frame durations on (rounding to frames).
constexpr double dropFactor = 1.5;

// How far a picture differs from another as a person sees it: in each block
// of 16 x 16 pixels, the mean absolute difference of the brightness (on the
// 0-255 scale) less half the block's mean gradient, the largest over the
// picture. One moving object anywhere makes its block change; an encoder's
// noise clings to edges in proportion to their contrast and stays below it,
// while sensor noise and motion change flat and detailed parts alike.
// Negative when the two cannot be compared (other sizes or pixel formats).
double pictureChange(const VideoFrame &a, const VideoFrame &b);

// `frame` shows the same picture as `before`: identical, or differing by no
// more than an encoder's noise in any block.
bool repeatsPicture(const VideoFrame &before, const VideoFrame &frame);

// The usual frame duration of a clip: the median of its durations, so that
// drops and a variable rate here and there do not move it.
double typicalDuration(std::vector<double> durations);

// A step of `step` seconds from the frame before follows a gap.
inline bool followsGap(double step, double typical)
{
    return typical > 0 && step >= dropFactor * typical;
}

struct Gap
{
    enum Kind { Drop, Duplicate };
    Kind kind = Drop;
    int64_t from = 0, to = 0; // the frames on either side of a drop; the first and last of a repeat
    double time = 0, seconds = 0; // time of `from`; from `from` to `to`
    int64_t frames = 0; // frames missing, or frames repeating `from`
};
const char *gapKindName(Gap::Kind kind); // "drop", "duplicate"

// Where a clip's frames come from for the walk below: their count, the time
// of frame n, and frame n decoded (nullptr when it cannot be).
struct FrameSource
{
    int64_t count = 0;
    std::function<double(int64_t n)> timeOf;
    std::function<FramePtr(int64_t n)> frameAt;
};

// Walks every frame in order, comparing each picture with the one before.
// `progress` is called after each frame with the frames done and the count;
// returning false stops the walk. False when a frame could not be decoded or
// the walk was stopped; `gaps` then holds what was found so far.
bool scanGaps(const FrameSource &source, std::vector<Gap> *gaps,
    const std::function<bool(int64_t done, int64_t count)> &progress = {});

} // namespace media
