// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_window.h"

#include "engine_tuning.h"

#include <algorithm>
#include <cstdlib>

namespace media {

namespace {

    // `frames` for pictures up to the reference size, fewer in proportion to the
    // area of larger ones (their decoding costs that much more), at least `least`.
    int64_t scaledByArea(int64_t frames, int64_t pixels, int64_t least)
    {
        const double scale = tuning::budgetReferencePixels / double(std::max<int64_t>(pixels, 1));
        return std::clamp(int64_t(double(frames) * scale), std::min(least, frames), frames);
    }

    // A stretch decoded from `from` in the GOP whose first clean frame is
    // `anchor`: from the anchor itself where only a few frames would be left
    // below it, never below the anchor.
    int64_t withShortGopRest(int64_t from, int64_t anchor)
    {
        return from - anchor <= tuning::shortGopRest ? anchor : from;
    }

} // namespace

FrameWindow windowFor(int64_t target, int direction, int64_t capacity)
{
    using namespace tuning;
    capacity = std::max(capacity, minWindowCapacity);
    FrameWindow w;
    if (direction < 0) {
        w.behind = capacity * behindShareTenths / 10;
        w.ahead = 0;
        w.keepFrom = target - w.behind;
        w.keepTo = target + capacity * keptAheadWhenBackTenths / 10;
    } else {
        w.behind = 0;
        w.ahead = std::min(capacity * aheadShareTenths / 10, aheadMaxFrames);
        w.keepFrom = target - capacity * keptBehindWhenForwardTenths / 10;
        w.keepTo = target + w.ahead;
    }
    return w;
}

Stretch stretchBehind(
    int64_t target, const FrameCache &cache, const FrameIndex &index, int64_t pixels)
{
    using namespace tuning;
    if (!cache.contains(target))
        return {}; // the request itself comes first
    const int64_t room = cache.capacityFrames() * backFillPercent / 100;
    const int64_t depth = std::min(room, backFillFrames(pixels));
    Stretch s;
    s.to = cache.runStart(target) - 1;
    // A fill reaches `depth` below what is cached (the user waits for its
    // last frame only once he has passed the frames cached before it), and
    // no further below the target than the cache has room for.
    s.from = std::max<int64_t>({ 0, target - room, s.to + 1 - depth });
    const int64_t missing = s.to - s.from + 1;
    // Once the start of the clip is within reach, what is left is fetched however little.
    if (missing < std::max(backMinRefill, depth * backRefillPercent / 100) && s.from > 0)
        return {};
    if (s.to >= 0)
        s.from = withShortGopRest(s.from, index.startFor(s.to).anchor);
    return s;
}

Stretch stretchAfterJump(
    int64_t target, const FrameWindow &window, const FrameCache &cache, int64_t anchor)
{
    if (!cache.contains(target))
        return {};
    Stretch s;
    s.to = cache.runStart(target) - 1;
    if (target - s.to > tuning::jumpFillBelow)
        return {}; // enough is there: stepping forward leaves a run behind
    const int64_t gopStart = std::max<int64_t>(0, std::min(anchor, s.to));
    s.from = withShortGopRest(std::max(window.keepFrom, gopStart), gopStart);
    return s;
}

int64_t backFillFrames(int64_t pixels)
{
    using namespace tuning;
    return scaledByArea(backFillMaxFrames, pixels, backMinRefill);
}

int64_t backAnswerLead(int64_t pixels)
{
    using namespace tuning;
    return scaledByArea(backAnswerFrames, pixels, backAnswerMinFrames);
}

bool isJump(int64_t target, int64_t previous, int64_t lead)
{
    return std::abs(target - previous) > lead;
}

bool leaveOutForRequest(bool pastEnd, bool jump)
{
    return pastEnd || jump;
}

int64_t leadForRequestBack(int64_t target, int64_t previous, int64_t lead)
{
    return isJump(target, previous, lead) ? 0 : lead;
}

int64_t backAnswerFrom(int64_t target, int64_t anchor, const FrameWindow &window, int64_t lead)
{
    lead = std::min(lead, window.behind);
    return std::clamp(target - lead, std::min(anchor, target), target);
}

bool reachableForward(int64_t last, int64_t n, int64_t startAnchor)
{
    return last >= 0 && last < n && last + tuning::forwardReachFrames >= startAnchor;
}

int64_t decodeOnTo(int64_t n, int64_t end, int64_t target, int64_t targetAnchor, int64_t nextPassed,
    int64_t passedAnchor)
{
    auto reaches = [&](int64_t frame, int64_t anchor) {
        return frame > n && (frame <= end || reachableForward(n, frame, anchor));
    };
    if (reaches(target, targetAnchor))
        return target;
    if (nextPassed < target && reaches(nextPassed, passedAnchor))
        return nextPassed;
    return -1;
}

bool reachableForward(int64_t last, int64_t n, const FrameIndex &index)
{
    return reachableForward(last, n, index.startFor(n).anchor);
}

} // namespace media
