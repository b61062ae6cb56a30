// SPDX-License-Identifier: GPL-3.0-or-later
// The frame cache on its own: the byte budget, which frames go first when it
// is full, and the run lookups the video thread plans its decoding by.

#include "frame_cache.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

const int64_t frameBytes = int64_t(smallPicture(0)->bytes());

void fill(media::FrameCache &cache, std::initializer_list<int64_t> frames)
{
    for (int64_t n : frames)
        cache.insert(smallPicture(n));
}

TEST(FrameCache, StaysWithinItsBudget)
{
    media::FrameCache cache;
    cache.setBudget(10 * frameBytes);
    cache.setFocus(39);
    for (int64_t n = 0; n < 40; ++n)
        cache.insert(smallPicture(n));
    EXPECT_LE(cache.bytesUsed(), 10 * frameBytes);
    EXPECT_EQ(cache.capacityFrames(), 10);
    // A frame replaced by one of the same number is counted once.
    cache.insert(smallPicture(39));
    EXPECT_LE(cache.bytesUsed(), 10 * frameBytes);
    EXPECT_TRUE(cache.contains(39));
}

TEST(FrameCache, FramesHeldByTheDecoderComeOffTheBudget)
{
    media::FrameCache cache;
    cache.setBudget(10 * frameBytes);
    fill(cache, { 0 });
    cache.setReserveFrames(4);
    EXPECT_EQ(cache.capacityFrames(), 6);
    // Never below the frame shown and the frame asked for.
    cache.setReserveFrames(100);
    EXPECT_EQ(cache.capacityFrames(), 2);
}

TEST(FrameCache, FarthestFromTheFocusGoFirstAheadCountingDouble)
{
    struct Case
    {
        int64_t focus;
        int64_t kept, dropped; // a frame that must stay, one that must go
        media::FrameCache::Keep keep = media::FrameCache::Keep::AroundFocus;
    };
    // Frames 0..9 added in turn with room for 8: two go. The first behind
    // the focus goes when it is more than twice as far as the last ahead.
    const Case cases[] = {
        { 0, 7, 9 }, // all ahead: the two farthest (8, 9) go
        { 9, 3, 0 }, // all behind: 0 and 1 go
        { 6, 1, 9 }, // 0 (6 behind, 8 is 2 ahead) goes; then 9 (3 ahead), not 1 (5 behind)
        { 7, 9, 0 }, // 0 and 1 go
        // Playing: behind the focus goes first, however near.
        { 6, 9, 1, media::FrameCache::Keep::AheadOfFocus },
        { 2, 9, 1, media::FrameCache::Keep::AheadOfFocus },
    };
    for (const Case &c : cases) {
        media::FrameCache cache;
        cache.setBudget(8 * frameBytes);
        cache.setFocus(c.focus, 1, c.keep);
        for (int64_t n = 0; n < 10; ++n)
            cache.insert(smallPicture(n));
        EXPECT_TRUE(cache.contains(c.focus)) << "focus " << c.focus;
        EXPECT_TRUE(cache.contains(c.kept)) << "focus " << c.focus;
        EXPECT_FALSE(cache.contains(c.dropped)) << "focus " << c.focus;
    }
}

TEST(FrameCache, SteppingBackKeepsTheFramesBeforeTheFocus)
{
    // Frames 15..19 in a cache with room for 10, the user stepping back at 15,
    // then the stretch before it comes in, in either order. The frames before
    // the focus go last: those after it (already passed) are kept only up to
    // an eighth of the distance kept before it, here one.
    for (bool nearestFirst : { true, false }) {
        media::FrameCache cache;
        cache.setBudget(10 * frameBytes);
        cache.setFocus(15, -1);
        fill(cache, { 15, 16, 17, 18, 19 });
        for (int64_t i = 0; i < 10; ++i)
            cache.insert(smallPicture(nearestFirst ? 14 - i : 5 + i));
        SCOPED_TRACE(nearestFirst ? "nearest first" : "farthest first");
        for (int64_t n = 7; n <= 16; ++n)
            EXPECT_TRUE(cache.contains(n)) << n;
        for (int64_t n : { 5, 6, 17, 18, 19 })
            EXPECT_FALSE(cache.contains(n)) << n;
    }
}

TEST(FrameCache, RunsAroundAFrame)
{
    media::FrameCache cache;
    fill(cache, { 3, 4, 5, 7, 8 });
    EXPECT_EQ(cache.firstMissingFrom(3, 100), 6);
    EXPECT_EQ(cache.firstMissingFrom(7, 100), 9);
    EXPECT_EQ(cache.firstMissingFrom(7, 8), 8); // stops at the limit
    EXPECT_EQ(cache.firstMissingFrom(6, 100), 6);
    EXPECT_EQ(cache.runStart(5), 3);
    EXPECT_EQ(cache.runStart(8), 7);
    EXPECT_EQ(cache.runStart(6), 7); // absent: n + 1
    ASSERT_TRUE(cache.find(4));
    EXPECT_EQ(cache.find(4)->index(), 4);
    EXPECT_FALSE(cache.find(6));
    cache.clear();
    EXPECT_EQ(cache.bytesUsed(), 0);
    EXPECT_FALSE(cache.contains(3));
}

} // namespace

namespace {

TEST(CacheBudget, GrowsWithThePictureUpToItsCeiling)
{
    const int64_t mib = int64_t(1) << 20, gib = mib << 10;
    struct Case
    {
        int64_t atHd, ceiling;
        int width, height;
        int64_t physical; // the machine's memory; 0: unknown
        int64_t expected;
    };
    const Case cases[] = {
        { 512 * mib, 1536 * mib, 1280, 720, 16 * gib, 512 * mib }, // small pictures: as set
        { 512 * mib, 1536 * mib, 1920, 1080, 16 * gib, 512 * mib },
        { 512 * mib, 1536 * mib, 3840, 2160, 16 * gib, 1536 * mib }, // four times, at the ceiling
        { 256 * mib, 1536 * mib, 3840, 2160, 16 * gib, 1024 * mib }, // four times
        { 512 * mib, 1536 * mib, 3840, 2160, 4 * gib, 1536 * mib }, // the ceiling as set at most
        // Past 4K the ceiling grows with the width, within a quarter of the memory.
        { 512 * mib, 1536 * mib, 7680, 4320, 16 * gib, 3072 * mib },
        { 512 * mib, 1536 * mib, 7680, 4320, 8 * gib, 2048 * mib },
        { 512 * mib, 1536 * mib, 7680, 4320, 4 * gib, 1536 * mib },
        { 512 * mib, 1536 * mib, 7680, 4320, 0, 3072 * mib },
        { 512 * mib, 1536 * mib, 5120, 2880, 16 * gib, 2048 * mib }, // 5K: 4/3 of the ceiling
        { 512 * mib, 1536 * mib, 8192, 8192, 64 * gib, 4369 * mib },
        { 2048 * mib, 1024 * mib, 3840, 2160, 16 * gib,
            2048 * mib }, // a ceiling below the budget: the budget
        { 512 * mib, 1536 * mib, 0, 0, 16 * gib, 512 * mib }, // no clip
    };
    for (const Case &c : cases) {
        media::EngineSettings settings;
        settings.cacheBytes = c.atHd;
        settings.maxCacheBytes = c.ceiling;
        EXPECT_EQ(
            media::cacheBudgetFor(settings, c.width, c.height, c.physical) >> 20, c.expected >> 20)
            << c.width << "x" << c.height << " budget " << c.atHd / mib << " ceiling "
            << c.ceiling / mib << " memory " << c.physical / mib;
    }
}

} // namespace
