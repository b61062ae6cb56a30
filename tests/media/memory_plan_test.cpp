// SPDX-License-Identifier: GPL-3.0-or-later
// The thread count follows what the memory budget holds (pictures of the
// decoders and the smallest cache within the budget plus the fixed margin)
// and, by default, the CPUs the process may run on.

#include "memory_plan.h"

#include "engine.h"
#include "engine_tuning.h"
#include "frame_index.h"
#include "media_input.h"
#include "picture_meter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

struct Plan
{
    int width, height;
    AVPixelFormat format;
    int64_t budgetMib;
    bool indexDecodes;
    int threads; // expected; 0: refused
};

// A frame thread costs three pictures (two of its own, and its tables about
// one more), the decoder six more; the decoders take at most six tenths of
// the budget where one thread fits in it, else at most all of it and the margin.
const Plan plans[] = {
    { 320, 240, AV_PIX_FMT_YUV420P, 1, false, 12 }, // tiny budget, small pictures: the margin
    { 1920, 1080, AV_PIX_FMT_YUV420P, 512, true, 12 }, // 3 MB pictures: 103 in the share
    { 3840, 2160, AV_PIX_FMT_YUV420P, 1536, false, 12 }, // 12 MB pictures: 77 in the share
    { 3840, 2160, AV_PIX_FMT_YUV420P, 1536, true, 12 }, // 42 + the index's 24
    { 3840, 2160, AV_PIX_FMT_YUV420P, 512, true, 2 }, // 25 in the share: 12 + 12
    { 3840, 2160, AV_PIX_FMT_YUV422P10, 128, false, 0 }, // 33 MB pictures: 6 fit, 11 needed
    { 3840, 2160, AV_PIX_FMT_YUV422P10, 512, false, 1 }, // 9 in the share: 3 + 6
    { 3840, 2160, AV_PIX_FMT_YUV422P10, 384, false, 2 }, // 14 fit with the margin: 12 + 2
    { 7680, 4320, AV_PIX_FMT_YUV420P, 1536, false, 4 }, // 50 MB pictures: 19 in the share
    { 7680, 4320, AV_PIX_FMT_YUV420P, 1536, true, 4 }, // 33 fit: 18 + 12 + 2
    { 7680, 4320, AV_PIX_FMT_YUV420P, 3072, false, 10 }, // 38 in the share
    { 8192, 8192, AV_PIX_FMT_YUV420P, 64, false, 0 },
    { 8192, 8192, AV_PIX_FMT_YUV420P, 1536, false, 1 }, // 100 MB pictures: 9 in the share
    { 8192, 8192, AV_PIX_FMT_YUV420P, 1024, false, 1 }, // 11 fit with the margin: 9 + 2
    { 8192, 8192, AV_PIX_FMT_YUV420P, 2048, false, 2 }, // 12 in the share
    { 8192, 8192, AV_PIX_FMT_NONE, 2048, false, 2 }, // format unknown: 4:2:0 assumed
};

TEST(MemoryPlan, ThreadsFitTheBudget)
{
    for (const Plan &c : plans) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " in " << c.budgetMib
                                        << " MiB, index decodes " << c.indexDecodes);
        AVCodecParameters par {};
        par.width = c.width;
        par.height = c.height;
        par.format = c.format;
        const int64_t budget = c.budgetMib << 20;
        if (c.threads == 0) {
            EXPECT_THROW(media::planDecoding(par, budget, 12, c.indexDecodes), media::MediaError);
            continue;
        }
        media::DecodePlan plan = media::planDecoding(par, budget, 12, c.indexDecodes);
        EXPECT_EQ(plan.threads, c.threads);
        EXPECT_EQ(plan.indexHeldFrames > 0, c.indexDecodes);
        EXPECT_GE(plan.pictureBytes, int64_t(c.width) * c.height * 3 / 2);
    }
}

TEST(MemoryPlan, NeverMoreThreadsThanAsked)
{
    AVCodecParameters par {};
    par.width = 320;
    par.height = 240;
    par.format = AV_PIX_FMT_YUV420P;
    EXPECT_EQ(media::planDecoding(par, 512 << 20, 2, true).threads, 2);
    EXPECT_EQ(media::planDecoding(par, 512 << 20, 0, true).threads, 1);
    // The index's decoding pass: half the decoder's, at least two, but one
    // where one is asked for.
    // clang-format off
    const struct { int asked, index; } indexPasses[] = {
        { 1, 1 }, { 2, 2 }, { 4, 2 }, { 6, 3 }, { 12, 6 },
    };
    // clang-format on
    for (const auto &c : indexPasses)
        EXPECT_EQ(media::planDecoding(par, 512 << 20, c.asked, true).indexThreads, c.index)
            << c.asked << " asked";
}

TEST(MemoryPlan, SmallPicturesGetFewerFrameThreadsByDefault)
{
    struct Case
    {
        int byCpus, width, height;
        int threads;
    };
    // clang-format off
    const Case cases[] = {
        { 10, 1920, 1080, 10 }, // from 1920x1080 up: all
        { 10, 3840, 2160, 10 },
        { 10, 1440, 1080, 8 },  // three quarters of the area, rounded up
        { 10, 1280, 720,  5 },
        { 10, 720,  576,  2 },  // a fifth of it
        { 10, 64,   48,   2 },  // never fewer than two
        { 4,  1280, 720,  2 },
        { 1,  720,  576,  1 },  // nor more than the CPUs give
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " by " << c.byCpus);
        EXPECT_EQ(
            media::defaultThreadsForPicture(c.byCpus, int64_t(c.width) * c.height), c.threads);
    }
}

TEST(MemoryPlan, RefusalSaysWhatItNeeds)
{
    AVCodecParameters par {};
    par.width = 8192;
    par.height = 8192;
    par.format = AV_PIX_FMT_YUV420P;
    try {
        media::planDecoding(par, 64 << 20, 12, false);
        FAIL() << "planned";
    } catch (const media::MediaError &e) {
        EXPECT_NE(std::string(e.what()).find("8192x8192"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("64 MiB"), std::string::npos) << e.what();
    }
}

} // namespace

namespace {

TEST(MemoryPlan, DefaultThreadsFollowTheCpusThisProcessMayUse)
{
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // The calling thread only: the mask is per thread.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = media::defaultDecodeThreads();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(pinned, media::tuning::decodeThreadsPerCpu);
    EXPECT_EQ(media::defaultDecodeThreads(),
        std::min(
            CPU_COUNT(&all) * media::tuning::decodeThreadsPerCpu, media::tuning::maxDecodeThreads));
}

} // namespace

namespace {

// The pictures really alive (every decoder's, the cache's, the one shown)
// stay within the budget while the engine jumps, steps both ways, fills the
// stretch behind and plays with all its frame threads: the plan counts what
// the decoders hold as they hold it.
TEST(MemoryPlan, PicturesAliveStayWithinTheBudget)
{
    const int64_t before = media::picturesAlive().now;
    media::Engine engine;
    media::EngineSettings settings;
    settings.cacheBytes = int64_t(8) << 20; // 68 pictures of 320x240: the plan decides
    settings.decodeThreads = media::tuning::maxDecodeThreads;
    engine.setSettings(settings);
    media::resetPicturePeak();
    engine.open(fixture("long_gop.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    const int64_t count = engine.frameCount();
    ASSERT_GT(count, 300);
    for (int64_t n : { count / 2, count / 4, count - 10, int64_t(5) })
        ASSERT_TRUE(engine.waitFrame(n, stuckMs)) << n;
    for (int64_t n = 250; n < 280; ++n)
        ASSERT_TRUE(engine.waitFrame(n, stuckMs)) << n;
    for (int64_t n = 280; n > 180; --n)
        ASSERT_TRUE(engine.waitFrame(n, stuckMs)) << n;
    ASSERT_TRUE(engine.waitIdle(stuckMs)); // the fill behind
    engine.play();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine.pause();
    const int64_t peak = media::picturesAlive().peak - before;
    EXPECT_LE(peak, engine.cacheBudget())
        << (peak >> 10) << " KiB alive at most, budget " << (engine.cacheBudget() >> 10) << " KiB";
    // The pictures were counted at all: at least the cache's.
    EXPECT_GT(peak, engine.cacheBudget() / 4);
}

} // namespace

namespace {

// The default budget for the picture size and the machine, and the threads
// it leaves: 8K and 8192x8192 open with frame threads, also on 8 GiB.
TEST(MemoryPlan, DefaultBudgetLeavesFrameThreads)
{
    const int64_t gib = int64_t(1) << 30;
    struct Case
    {
        int width, height;
        int64_t physical;
        bool indexDecodes;
        int threads;
    };
    const Case cases[] = {
        { 1920, 1080, 8 * gib, true, 12 }, // 512 MiB
        { 3840, 2160, 8 * gib, false, 12 }, // 1.5 GiB
        { 7680, 4320, 16 * gib, false, 10 }, // 3 GiB
        { 7680, 4320, 8 * gib, false, 6 }, // 2 GiB
        { 8192, 8192, 24 * gib, true, 3 }, // 4.3 GiB
        { 8192, 8192, 16 * gib, true, 2 }, // 4 GiB
        { 8192, 8192, 8 * gib, false, 2 }, // 2 GiB
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.width << "x" << c.height << " on " << (c.physical >> 30) << " GiB, index decodes "
            << c.indexDecodes);
        AVCodecParameters par {};
        par.width = c.width;
        par.height = c.height;
        par.format = AV_PIX_FMT_YUV420P;
        const int64_t budget
            = media::cacheBudgetFor(media::EngineSettings {}, c.width, c.height, c.physical);
        EXPECT_EQ(media::planDecoding(par, budget, 12, c.indexDecodes).threads, c.threads);
    }
}

} // namespace

namespace {

// The cache holds what stepping needs, not what the budget by size allows:
// the fill behind a step back (240 frames up to 1080p, fewer for larger
// pictures, in nine tenths of the capacity), the longest GOP with the 48
// frames fetched ahead (250 assumed until indexed), the 48 frames ahead in
// three tenths of the capacity, and the play queue (0.2 s, a quarter of the
// capacity) with the 12 frames decoded ahead (half the capacity).
TEST(MemoryPlan, CacheHoldsWhatSteppingNeeds)
{
    struct Case
    {
        int width, height;
        double fps;
        int64_t longestGop;
        int64_t frames;
    };
    const Case cases[] = {
        { 640, 360, 30, 0, 298 }, // GOP unknown: 250 + 48
        { 640, 360, 30, 30, 266 }, // short GOPs: the fill behind, 240 / 0.9
        { 640, 360, 30, 600, 648 }, // a long GOP and the frames ahead of it
        { 3840, 2160, 30, 30, 160 }, // a fill of 60 at 4K: the frames ahead, 48 / 0.3
        { 3840, 2160, 240, 30, 192 }, // 48 frames queued at 240 fps, four times that
        { 3840, 2160, 0, 30, 160 }, // rate unknown: 25 fps
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.width << "x" << c.height << " at " << c.fps << " fps, GOP " << c.longestGop);
        media::CacheNeed need;
        need.pixels = int64_t(c.width) * c.height;
        need.fps = c.fps;
        need.longestGop = c.longestGop;
        EXPECT_EQ(media::cacheFramesNeeded(need), c.frames);
    }
}

TEST(MemoryPlan, BudgetIsTheNeedWithinTheBudgetBySize)
{
    media::CacheNeed need;
    need.pixels = 640 * 360;
    need.fps = 30;
    need.longestGop = 250;
    const int64_t frames = media::cacheFramesNeeded(need); // 298
    const int64_t mib = int64_t(1) << 20, ceiling = 512 * mib;
    const int64_t picture = 640 * 360 * 3 / 2;
    // The cache's frames and the decoders' own pictures.
    EXPECT_EQ(media::budgetForNeed(need, picture, 42, ceiling), (frames + 42) * picture);
    EXPECT_LT(media::budgetForNeed(need, picture, 42, ceiling), 128 * mib);
    // A need the budget by size does not hold, or a small budget set by the
    // user, stays that budget.
    EXPECT_EQ(media::budgetForNeed(need, 1920 * 1088 * 3 / 2, 42, ceiling), ceiling);
    EXPECT_EQ(media::budgetForNeed(need, picture, 42, 8 * mib), 8 * mib);
    // No picture yet: nothing to size by.
    EXPECT_EQ(media::budgetForNeed(need, 0, 42, ceiling), ceiling);
    // No overflow where the pictures are huge.
    EXPECT_EQ(media::budgetForNeed(need, int64_t(1) << 40, 42, ceiling), ceiling);
}

TEST(MemoryPlan, LongestGopOfTheIndex)
{
    struct Case
    {
        std::vector<int64_t> anchors;
        int64_t count, longest;
    };
    const Case cases[] = {
        { { 0, 30, 100, 110 }, 120, 70 }, // between two start points
        { { 0, 10 }, 100, 90 }, // after the last one
        { { 0 }, 5, 5 }, // one GOP
    };
    for (const Case &c : cases) {
        media::FrameIndexBuilder b({ 1, 30 });
        for (int64_t i = 0; i < c.count; ++i)
            b.addFrame(i, -1);
        for (int64_t a : c.anchors)
            b.addStart({ -1, a, a, a, a == 0 });
        EXPECT_EQ(media::longestGop(*b.build()), c.longest) << c.count;
    }
}

// An open clip's budget is what it needs: a GOP of 250 assumed while the
// index is built (and the index's decoding pass's pictures beside the
// decoder's), then the clip's own longest GOP with the decoder's pictures
// alone; far below the 512 MiB that 320x240 pictures would be given by size.
TEST(MemoryPlan, OpenClipsBudgetFollowsItsGops)
{
    media::Engine engine;
    media::EngineSettings settings;
    settings.decodeThreads = 2;
    engine.setSettings(settings);
    engine.open(fixture("long_gop.mp4")); // 320x240, 25 fps, GOPs of 100
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    AVCodecParameters par {};
    par.width = 320;
    par.height = 240;
    par.format = AV_PIX_FMT_YUV420P;
    const media::DecodePlan plan = media::planDecoding(par, settings.cacheBytes, 2, false);
    media::CacheNeed need;
    need.pixels = 320 * 240;
    need.fps = 25;
    need.longestGop = 100;
    EXPECT_EQ(engine.cacheBudget(),
        media::budgetForNeed(need, plan.pictureBytes, plan.videoHeldFrames, settings.cacheBytes));
    EXPECT_LT(engine.cacheBudget(), settings.cacheBytes / 4);
    // A new setting keeps the need: a smaller budget is taken as it is, a larger one is not.
    settings.cacheBytes = int64_t(4) << 20;
    engine.setSettings(settings);
    EXPECT_EQ(engine.cacheBudget(), settings.cacheBytes);
    settings.cacheBytes = int64_t(2) << 30;
    engine.setSettings(settings);
    EXPECT_EQ(engine.cacheBudget(),
        media::budgetForNeed(need, plan.pictureBytes, plan.videoHeldFrames, settings.cacheBytes));
}

} // namespace
