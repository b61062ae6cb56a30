// The thread count follows what the memory budget holds (pictures of the
// decoders and the smallest cache within the budget plus the fixed margin)
// and, by default, the CPUs the process may run on.

#include "memory_plan.h"

#include "engine.h"
#include "engine_tuning.h"
#include "media_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>

namespace {

struct Plan
{
    int width, height;
    AVPixelFormat format;
    int64_t budgetMib;
    bool indexDecodes;
    int threads; // expected; 0: refused
};

const Plan plans[] = {
    { 320, 240, AV_PIX_FMT_YUV420P, 1, false, 12 }, // tiny budget, small pictures: the margin
    { 1920, 1080, AV_PIX_FMT_YUV420P, 512, true, 12 },
    { 3840, 2160, AV_PIX_FMT_YUV420P, 512, true, 12 },
    { 3840, 2160, AV_PIX_FMT_YUV422P10, 128, false, 0 }, // 33 MB pictures: 6 fit, 9 needed
    { 3840, 2160, AV_PIX_FMT_YUV422P10, 256, false, 2 }, // 10 fit
    { 7680, 4320, AV_PIX_FMT_YUV420P, 512, false, 4 }, // 50 MB pictures: 12 fit
    { 7680, 4320, AV_PIX_FMT_YUV420P, 512, true, 0 }, // with the index's pass: 16 needed
    { 8192, 8192, AV_PIX_FMT_YUV420P, 64, false, 0 },
    { 8192, 8192, AV_PIX_FMT_YUV420P, 1024, false, 3 }, // 100 MB pictures: 11 fit
    { 8192, 8192, AV_PIX_FMT_NONE, 1024, false, 3 }, // format unknown: 4:2:0 assumed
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
