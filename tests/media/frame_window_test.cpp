// SPDX-License-Identifier: GPL-3.0-or-later
// The window around the target on its own: how much is kept and fetched on
// either side, and when decoding on beats a seek.

#include "frame_window.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 120 frames of 1/30 s with a start point every 30 frames.
media::IndexPtr fourGroupsOfThirty()
{
    media::FrameIndexBuilder b({ 1, 30 });
    for (int64_t i = 0; i < 120; ++i)
        b.addFrame(i, -1);
    for (int64_t a : { 0, 30, 60, 90 })
        b.addStart({ -1, a, a, a, a == 0 });
    return b.build();
}

TEST(FrameWindow, SizedByDirectionAndCapacity)
{
    struct Case
    {
        int direction;
        int64_t capacity;
        media::FrameWindow expected; // around target 1000
    };
    const Case cases[] = {
        // Backwards: most of the capacity behind, some kept ahead.
        { -1, 100, { 940, 1030, 60, 0 } },
        // Forwards: ahead, at most 48 frames; half the capacity kept behind.
        { 1, 100, { 950, 1030, 0, 30 } },
        { 1, 1000, { 500, 1048, 0, 48 } },
        // A tiny cache is sized as one of 8 frames.
        { -1, 2, { 996, 1002, 4, 0 } },
        { 1, 0, { 996, 1002, 0, 2 } },
    };
    for (const Case &c : cases) {
        media::FrameWindow w = media::windowFor(1000, c.direction, c.capacity);
        SCOPED_TRACE(
            testing::Message() << "direction " << c.direction << " capacity " << c.capacity);
        EXPECT_EQ(w.keepFrom, c.expected.keepFrom);
        EXPECT_EQ(w.keepTo, c.expected.keepTo);
        EXPECT_EQ(w.behind, c.expected.behind);
        EXPECT_EQ(w.ahead, c.expected.ahead);
    }
}

TEST(FrameWindow, StepBackAnswerKeepsFewerFramesOfLargerPictures)
{
    // Target 1000 in a GOP from 900, stepping back with a cache of 100
    // frames (60 behind), unless the case says otherwise.
    struct Case
    {
        int width, height;
        int64_t anchor, capacity;
        int64_t from; // where the answer starts keeping frames
    };
    const Case cases[] = {
        { 1920, 1080, 900, 100, 952 }, // 48 frames below the target
        { 640, 360, 900, 100, 952 }, // small pictures: no more than that
        { 3840, 2160, 900, 100, 988 }, // four times the area: a quarter
        { 7680, 4320, 900, 100, 996 }, // sixteen times: the least, 4
        { 1920, 1080, 980, 100, 980 }, // never below the GOP's first frame
        { 1920, 1080, 900, 50, 970 }, // nor beyond the window behind (30)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.width << "x" << c.height << " anchor " << c.anchor << " capacity " << c.capacity);
        const media::FrameWindow w = media::windowFor(1000, -1, c.capacity);
        const int64_t lead = media::backAnswerLead(int64_t(c.width) * c.height);
        EXPECT_EQ(media::backAnswerFrom(1000, c.anchor, w, lead), c.from);
    }
    // A target that is its GOP's first frame keeps only itself.
    const media::FrameWindow w = media::windowFor(1000, -1, 100);
    EXPECT_EQ(media::backAnswerFrom(1000, 1000, w, 48), 1000);
}

TEST(FrameWindow, OnlyAStepBackKeepsFramesBelowItsTarget)
{
    // A lead of 48: requests that move by up to 48 frames are steps, and a
    // step back keeps the lead; further, they are jumps, which keep none.
    struct Case
    {
        int64_t previous;
        bool jump;
        int64_t lead; // kept below 1000 on the way, going back
    };
    // clang-format off
    const Case cases[] = {
        { 1001, false, 48 }, // one step back
        { 1048, false, 48 }, // steps of a held key outrunning the decoder
        { 1000, false, 48 }, // the same frame again
        { 1049, true,  0 },  // a jump back
        { 1700, true,  0 },  // a long jump back
        { 952,  false, 48 }, // a step forward
        { 951,  true,  0 },  // a jump forward
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.previous);
        EXPECT_EQ(media::isJump(1000, c.previous, 48), c.jump);
        if (c.previous >= 1000) {
            EXPECT_EQ(media::leadForRequestBack(1000, c.previous, 48), c.lead);
        }
    }
}

TEST(FrameWindow, ARunMeetingARequestLeavesOutWhatNothingRefersTo)
{
    struct Case
    {
        bool pastEnd, jump;
        bool leavesOut;
    };
    // clang-format off
    const Case cases[] = {
        // A step either way within the prefetch: all kept (for a step back
        // waiting for its frame, the frames below it are the ones a held
        // "<" asks for next).
        { false, false, false },
        { true,  false, true },  // a step either way past the run's stretch
        { false, true,  true },  // a jump either way
        { true,  true,  true },  // a jump past the run's stretch
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "past end " << c.pastEnd << " jump " << c.jump);
        EXPECT_EQ(media::leaveOutForRequest(c.pastEnd, c.jump), c.leavesOut);
    }
}

TEST(FrameWindow, StretchBehindOfLargePicturesIsShorter)
{
    // A cache with room for 100 frames: 90 of 1080p are filled before the
    // target at once; of 4K pictures 60 at most, of 8K 15 (each costs four
    // and sixteen times as much to decode).
    media::FrameIndexBuilder b({ 1, 30 });
    for (int64_t i = 0; i < 400; ++i)
        b.addFrame(i, -1);
    b.addStart({ -1, 0, 0, 0, true });
    const media::IndexPtr index = b.build();
    struct Case
    {
        int width, height;
        int64_t from; // the fill below 300, the frame shown
    };
    const Case cases[] = { { 1920, 1080, 210 }, { 3840, 2160, 240 }, { 7680, 4320, 285 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        media::FrameCache cache;
        cache.insert(smallPicture(300));
        cache.setBudget(100 * int64_t(cache.find(300)->bytes()));
        cache.setFocus(300, -1);
        const media::Stretch s
            = media::stretchBehind(300, cache, *index, int64_t(c.width) * c.height);
        EXPECT_EQ(s.from, c.from);
        EXPECT_EQ(s.to, 299);
    }
}

TEST(FrameWindow, DecodingOnBeatsASeekOnlyWithinReach)
{
    media::IndexPtr index = fourGroupsOfThirty();
    EXPECT_TRUE(media::reachableForward(10, 20, *index)); // same group
    EXPECT_TRUE(media::reachableForward(25, 40, *index)); // its start point just ahead
    EXPECT_FALSE(media::reachableForward(10, 40, *index)); // a seek to 30 is sooner
    EXPECT_FALSE(media::reachableForward(20, 20, *index)); // not ahead
    EXPECT_FALSE(media::reachableForward(-1, 5, *index)); // just seeked: nothing decoded
}

// A request open for a target far ahead (GOPs of 30 frames, reach 8): the
// run goes on to the target where it gets there or decoding on beats a seek,
// else to the next frame passed on the way while decoding on reaches it; a
// seek only when neither is so.
TEST(FrameWindow, RunGoesOnThroughFramesPassedOnTheWay)
{
    struct Case
    {
        int64_t n, end, target, targetAnchor, passed, passedAnchor, expected;
    };
    const Case cases[] = {
        { 10, 15, 20, 0, -1, 0, 20 }, // the target in this GOP
        { 10, 40, 35, 30, 12, 0, 35 }, // the target within the run's stretch
        { 25, 25, 40, 30, 26, 0, 40 }, // the target's start point just ahead
        { 10, 15, 95, 90, 11, 0, 11 }, // the target three GOPs on: the frame passed next
        { 27, 27, 95, 90, 33, 30, 33 }, // passed next, in the GOP just ahead
        { 10, 15, 95, 90, 50, 30, -1 }, // the frame passed next a GOP away: seek
        { 10, 15, 95, 90, -1, 0, -1 }, // nothing passed: seek
        { 10, 15, 95, 90, 9, 0, -1 }, // passed already
        { 40, 40, 20, 0, 41, 30, -1 }, // the target behind: nothing ahead counts
    };
    for (const Case &c : cases) {
        EXPECT_EQ(media::decodeOnTo(c.n, c.end, c.target, c.targetAnchor, c.passed, c.passedAnchor),
            c.expected)
            << "at " << c.n << " towards " << c.target << ", passed " << c.passed;
    }
}

// Too many frames passed to remember: every second goes, the oldest stays,
// and what is left still spans the stretch.
TEST(FrameWindow, FramesPassedAreThinnedOutNotCutShort)
{
    std::vector<int64_t> passed;
    for (int64_t n = 100; n < 110; ++n)
        passed.push_back(n);
    media::thinOutPassed(passed);
    EXPECT_EQ(passed, (std::vector<int64_t> { 100, 102, 104, 106, 108 }));
    media::thinOutPassed(passed);
    EXPECT_EQ(passed, (std::vector<int64_t> { 100, 104, 108 }));
    std::vector<int64_t> one { 7 };
    media::thinOutPassed(one);
    EXPECT_EQ(one, std::vector<int64_t> { 7 });
}

TEST(FrameWindow, StretchBehindNearestGopFirstInRefillsWorthTheirCost)
{
    // A cache with room for 20 frames, so that 18 are filled before the
    // target and a refill waits for 7 missing.
    media::IndexPtr index = fourGroupsOfThirty();
    struct Case
    {
        int64_t target;
        std::vector<int64_t> cached;
        int64_t from, to; // from > to: nothing to do
    };
    const Case cases[] = {
        // Just arrived at 100 (cached 98..100): the rest of its GOP first.
        { 100, { 98, 99, 100 }, 90, 97 },
        // Its GOP is in: the end of the GOP before, down to 18 before the target.
        { 100, { 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100 }, 82, 89 },
        // 12 of 18 there: 6 missing are not worth a decode from 60 yet.
        { 95, { 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95 }, 0, -1 },
        // The target not cached: its request comes first.
        { 50, { 49, 51 }, 0, -1 },
        // Near the start of the clip, what is left is fetched however little.
        { 5, { 2, 3, 4, 5 }, 0, 1 },
    };
    for (const Case &c : cases) {
        media::FrameCache cache;
        for (int64_t n : c.cached)
            cache.insert(smallPicture(n));
        cache.setBudget(20 * int64_t(cache.find(c.target == 50 ? 49 : c.target)->bytes()));
        cache.setFocus(c.target, -1);
        const media::Stretch s = media::stretchBehind(c.target, cache, *index, 320 * 240);
        SCOPED_TRACE(testing::Message() << "target " << c.target);
        EXPECT_EQ(bool(s), c.from <= c.to);
        if (c.from <= c.to) {
            EXPECT_EQ(s.from, c.from);
            EXPECT_EQ(s.to, c.to);
        }
    }
}

TEST(FrameWindow, StretchBehindLargePicturesStartsAsSoonAsTheCacheHasRoom)
{
    // GOPs of 60 frames and a cache with room for 100 frames (90 filled
    // before the target). A fill of 4K pictures reaches 60 frames below the
    // frames cached, of 1080p 240: the GOP cached below the target leaves
    // the user time to pass it, so the fill behind it starts that early.
    media::FrameIndexBuilder b({ 1, 30 });
    for (int64_t i = 0; i < 420; ++i)
        b.addFrame(i, -1);
    for (int64_t a = 0; a < 420; a += 60)
        b.addStart({ -1, a, a, a, a == 0 });
    const media::IndexPtr index = b.build();
    struct Case
    {
        int width, height;
        int64_t target, cachedFrom; // frames cachedFrom..target are cached
        int64_t from, to; // from > to: nothing to do
    };
    const Case cases[] = {
        // At the top of its GOP: the 31 frames of the GOP behind that the
        // cache has room for, at once.
        { 3840, 2160, 359, 300, 269, 299 },
        // Further down: the whole GOP behind in one run.
        { 3840, 2160, 330, 300, 240, 299 },
        // Only 5 frames of the GOP would be left below: taken along.
        { 3840, 2160, 335, 300, 240, 299 },
        // 1080p fills down to the share of the cache below the target.
        { 1920, 1080, 330, 300, 240, 299 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " target " << c.target);
        media::FrameCache cache;
        for (int64_t n = c.cachedFrom; n <= c.target; ++n)
            cache.insert(smallPicture(n));
        cache.setBudget(100 * int64_t(cache.find(c.target)->bytes()));
        cache.setFocus(c.target, -1);
        const media::Stretch s
            = media::stretchBehind(c.target, cache, *index, int64_t(c.width) * c.height);
        EXPECT_EQ(bool(s), c.from <= c.to);
        if (c.from <= c.to) {
            EXPECT_EQ(s.from, c.from);
            EXPECT_EQ(s.to, c.to);
        }
    }
}

TEST(FrameWindow, StretchAfterJumpFillsItsGopBehindInOneRun)
{
    struct Case
    {
        int64_t target, anchor; // anchor: the GOP start of the frame below the cached run
        std::vector<int64_t> cached;
        int64_t keepFrom; // of the window
        int64_t from, to; // from > to: nothing to do
    };
    const Case cases[] = {
        // A jump to 50 with the frames ahead in: 30..49 in one run.
        { 50, 30, { 50, 51, 52 }, 0, 30, 49 },
        // The window keeps less than the GOP holds before the target.
        { 50, 30, { 50, 51 }, 40, 40, 49 },
        // Only 6 frames of the GOP would be left below the window: taken along.
        { 50, 30, { 50, 51 }, 36, 30, 49 },
        // A jump to a GOP's first frame: the end of the GOP before.
        { 60, 30, { 60, 61 }, 20, 30, 59 },
        // A few there already: only what is missing below the run.
        { 50, 30, { 45, 46, 47, 48, 49, 50 }, 0, 30, 44 },
        // Stepping forward left a run behind: no refill behind.
        { 50, 30, { 41, 42, 43, 44, 45, 46, 47, 48, 49, 50 }, 0, 0, -1 },
        // At the start of the clip nothing is behind.
        { 0, 0, { 0, 1 }, 0, 0, -1 },
        // The target not cached: its request comes first.
        { 50, 30, { 49, 51 }, 0, 0, -1 },
    };
    for (const Case &c : cases) {
        media::FrameCache cache;
        for (int64_t n : c.cached)
            cache.insert(smallPicture(n));
        media::FrameWindow w;
        w.keepFrom = c.keepFrom;
        const media::Stretch s = media::stretchAfterJump(c.target, w, cache, c.anchor);
        SCOPED_TRACE(testing::Message() << "target " << c.target << " keepFrom " << c.keepFrom);
        EXPECT_EQ(bool(s), c.from <= c.to);
        if (c.from <= c.to) {
            EXPECT_EQ(s.from, c.from);
            EXPECT_EQ(s.to, c.to);
        }
    }
}

} // namespace
