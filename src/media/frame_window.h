// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The stretch of frames the video thread keeps and fetches around its
// target: mostly behind when stepping backwards, ahead when stepping forwards.

#include "frame_cache.h"
#include "frame_index.h"

#include <cstdint>
#include <vector>

namespace media {

struct FrameWindow
{
    int64_t keepFrom = 0, keepTo = 0; // cache frames in this range
    int64_t behind = 0, ahead = 0; // prefetch this many before / after the target
};

// The window around `target` for steps in `direction` (-1 back, +1 forward)
// when the cache holds `capacity` frames.
FrameWindow windowFor(int64_t target, int direction, int64_t capacity);

// A stretch of frames to decode, both ends kept; empty when from > to.
struct Stretch
{
    int64_t from = 0, to = -1;
    explicit operator bool() const { return from <= to; }
};

// What to decode next before `target` while the user steps backwards: the
// frames missing below the cached run that ends at the target, down to a
// share of the cache's capacity below the target and to a depth below the
// run, nearest GOP first (the cheapest to reach and the first to be asked
// for; the GOP before comes with the next call). Empty while enough is
// there, and while the target itself is not cached. Pictures of `pixels`
// each: larger ones than 1080p fill less at a time. The depth counts from
// the run's start, not from the target: a GOP cached below the target gives
// the fill behind it that much time, so it starts as soon as the cache has
// room (at 4K, GOP 60, 76 frames before its crossing instead of 37).
Stretch stretchBehind(
    int64_t target, const FrameCache &cache, const FrameIndex &index, int64_t pixels);

// What to decode behind `target` once the frames ahead of a jump there are
// in: the frames missing below the cached run that ends at the target, in one
// run, from the first clean frame `anchor` of the GOP the run's lowest missing
// frame lies in, and no lower than the window keeps. Decoded in one go, since
// every run decodes the GOP's frames that others refer to again. Empty when
// a few frames behind the target are cached already (as stepping forward
// leaves them) or the target itself is not cached.
Stretch stretchAfterJump(
    int64_t target, const FrameWindow &window, const FrameCache &cache, int64_t anchor);

// How deep the stretch behind a step back is filled at most, for pictures of
// `pixels` each (fewer for larger pictures), when the cache has room for it.
int64_t backFillFrames(int64_t pixels);

// How many frames below a step back's frame its answer keeps, for pictures
// of `pixels` each: fewer for larger pictures, which cost more to decode.
int64_t backAnswerLead(int64_t pixels);

// A request for `target` after one for `previous` is a jump, not a step,
// when it moves further than `lead` frames (from backAnswerLead): the frames
// a step keeps around it are then not what the next request needs. Held keys
// and stepping move by less than that.
bool isJump(int64_t target, int64_t previous, int64_t lead);

// Whether a run that meets an open request on its way leaves out the frames
// below the request's that nothing refers to, as a seek to it would: past
// the run's own stretch (`pastEnd`) and for a jump. A step either way keeps
// the stretch whole: what the run fetches are the frames the next steps ask
// for. A held "<" that outruns the decoder moves its request down while the
// run goes up through the GOP towards it; frames left out below the request
// then are the ones asked for next, and each such run made its GOP be
// decoded again from the start (three to four times for a 4K GOP of 60).
bool leaveOutForRequest(bool pastEnd, bool jump);

// The frames below `target` that a request backwards from `previous` keeps
// on its way: `lead` for a step back, none for a jump backwards, which like a
// jump forwards decodes only what its frame needs.
int64_t leadForRequestBack(int64_t target, int64_t previous, int64_t lead);

// Where the answer to a step back to `target` starts keeping frames: `lead`
// frames below it (within its GOP, whose first clean frame is `anchor`, and
// within the window), so that the steps that follow while it decodes find
// their frames.
int64_t backAnswerFrom(int64_t target, int64_t anchor, const FrameWindow &window, int64_t lead);

// While a request for `target` is open and the decoder has just given frame
// n in a run that heads for `end`: the frame the run goes on to, or -1 when
// a seek to the target serves better. The target itself where the run gets
// there or decoding on reaches it sooner than a seek (its start point's
// first clean frame is `targetAnchor`); else `nextPassed` (-1: none), the
// first frame after n that the user passed on the way to the target, where
// decoding on reaches it (`passedAnchor` likewise): while the user outruns
// the decoder, the pictures of the positions passed come in order at the
// decoder's pace, instead of a seek that throws away what is in flight.
int64_t decodeOnTo(int64_t n, int64_t end, int64_t target, int64_t targetAnchor, int64_t nextPassed,
    int64_t passedAnchor);

// Lets every second of the frames passed on the way go (the first among them
// kept), once there are too many to remember: those kept still cover the
// whole stretch, so that a decoder far behind finds the next one near it.
template<typename T>
void thinOutPassed(std::vector<T> &passed)
{
    size_t kept = 0;
    for (size_t i = 0; i < passed.size(); i += 2)
        passed[kept++] = passed[i];
    passed.resize(kept);
}

// Decoding on from `last` (the reader's last frame) reaches frame n sooner
// than a seek to n's start point, whose first clean frame is `startAnchor`.
bool reachableForward(int64_t last, int64_t n, int64_t startAnchor);
bool reachableForward(int64_t last, int64_t n, const FrameIndex &index);

} // namespace media
