// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rules of one decoding run of the video thread, apart from the
// decoding itself: what it covers, and after each frame whether it goes on.

#include <cstdint>

namespace media {

// What one decoding run covers, in frame numbers.
struct DecodeRange
{
    int64_t needFrom = 0; // the first frame it must give: decoding starts at its start point
    int64_t end = 0; // the frame it decodes up to
    int64_t keepFrom = 0; // frames in [keepFrom, keepTo] are cached
    int64_t keepTo = 0;
    int64_t skipBefore = -1; // frames below it that nothing refers to are not decoded
};

// What the video thread works towards; a copy of the request box taken
// under its lock.
struct Goal
{
    int64_t target = 0;
    uint64_t serial = 0;
    bool delivered = true;
    int direction = 1;
    bool playing = false;
    bool quit = false;
    uint64_t generation = 0; // of the cache
    // The lowest frame still to be shown for this request: the oldest
    // earlier target of a forward run on the way, else the target.
    int64_t firstWanted = 0;
    int64_t previousTarget = 0; // the target before this request's
};

// The request a run began for.
struct RunOrigin
{
    uint64_t serial = 0;
    int64_t target = 0;
};

// The first frame after the decoder's that the user passed on the way to
// the open request (frame -1: none), and the first clean frame of its start point.
struct PassedFrame
{
    int64_t frame = -1;
    int64_t anchor = 0;
};

enum class AfterFrame {
    Stop, // done, or what the run was for is gone
    Next, // on within the run's stretch
    FollowRequest, // on past the stretch, to the open request's frame or one passed on the way
};

// Whether a run that began for `origin`, heads for `end` and has just
// decoded frame n goes on, now that the request box says `g`.
// targetAnchor: the first clean frame of g.target's start point; `passed`:
// the next frame passed on the way (see decodeOnTo, frame_window.h).
AfterFrame afterFrame(const Goal &g, const RunOrigin &origin, int64_t n, int64_t end,
    int64_t targetAnchor, const PassedFrame &passed = {});

// A run that has just seeked to the start point whose first clean frame is
// `anchor` got frame n as its first: it starts again from an earlier start
// point when n is past the frame it needs (a recovery point whose refresh had
// not passed, or a seek that landed late), `retries` times at most.
bool startEarlier(int64_t n, int64_t needFrom, int64_t anchor, bool fileStart, int retries);

// Whether the prefetch around `g` waits for the exact index. Frames
// decoded by a provisional index are all dropped when the exact one replaces
// it: while the user still stands on the first frame, which open() gave,
// they would only take the cores that the exact index's own decoding needs.
// Once the user has moved, the prefetch serves the steps meanwhile.
bool prefetchWaitsForIndex(const Goal &g, bool provisionalIndex);

} // namespace media
