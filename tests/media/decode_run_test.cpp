// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that end or extend a decoding run, and the retry of a seek that
// landed late, as pure functions of the request box and the run's place.

#include "decode_run.h"
#include "engine_tuning.h"

#include <gtest/gtest.h>

namespace {

using media::AfterFrame;
using media::Goal;
using media::RunOrigin;

Goal answered(int64_t target, int direction = 1)
{
    Goal g;
    g.target = target;
    g.serial = 7;
    g.delivered = true;
    g.direction = direction;
    return g;
}

Goal open(int64_t target)
{
    Goal g = answered(target);
    g.delivered = false;
    return g;
}

Goal with(Goal g, bool playing, uint64_t serial, bool quit = false)
{
    g.playing = playing;
    g.serial = serial;
    g.quit = quit;
    return g;
}

constexpr int64_t nearAnchor = 0; // the target's start point lies behind the reader
constexpr int64_t farAnchor = int64_t(1) << 40; // a seek gets there sooner

struct Case
{
    const char *what;
    Goal goal;
    RunOrigin origin;
    int64_t n;
    int64_t end;
    int64_t targetAnchor;
    AfterFrame expected;
};

TEST(DecodeRun, AfterEachFrame)
{
    const RunOrigin origin { 7, 100 };
    // clang-format off
    const Case cases[] = {
        { "closing", with(answered(100), false, 7, true), origin, 50, 120, nearAnchor,
            AfterFrame::Stop },
        { "play() came in", with(answered(100), true, 8), origin, 50, 120, nearAnchor,
            AfterFrame::Stop },
        { "playback's own run goes on", with(answered(100), true, 7), origin, 50, 120,
            nearAnchor, AfterFrame::Next },
        { "stepping back past the frame shown", answered(90, -1), origin, 90, 120, nearAnchor,
            AfterFrame::Stop },
        { "stepping back below it", answered(90, -1), origin, 80, 120, nearAnchor,
            AfterFrame::Next },
        { "stepped forward past a stretch behind", answered(130), origin, 50, 120, nearAnchor,
            AfterFrame::Stop },
        { "within the stretch", answered(100), origin, 110, 120, nearAnchor, AfterFrame::Next },
        { "at the stretch's end", answered(100), origin, 120, 120, nearAnchor, AfterFrame::Stop },
        { "open request within the stretch", open(115), origin, 110, 120, farAnchor,
            AfterFrame::FollowRequest },
        { "open request beyond, on the way", open(200), origin, 110, 120, nearAnchor,
            AfterFrame::FollowRequest },
        { "open request beyond, a seek is sooner", open(200), origin, 110, 120, farAnchor,
            AfterFrame::Stop },
        { "open request already passed", open(105), origin, 110, 120, nearAnchor,
            AfterFrame::Stop },
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(media::afterFrame(c.goal, c.origin, c.n, c.end, c.targetAnchor), c.expected)
            << c.what;
}

// An open request a seek reaches sooner: the run still goes on while a frame
// passed on the way is within reach of decoding on.
TEST(DecodeRun, GoesOnThroughFramesPassedOnTheWay)
{
    const RunOrigin origin { 7, 100 };
    const media::PassedFrame nextOne { 111, nearAnchor }, farOne { 150, farAnchor };
    EXPECT_EQ(media::afterFrame(open(200), origin, 110, 120, farAnchor, nextOne),
        AfterFrame::FollowRequest);
    EXPECT_EQ(media::afterFrame(open(200), origin, 110, 120, farAnchor, farOne), AfterFrame::Stop);
    EXPECT_EQ(media::afterFrame(open(200), origin, 110, 120, farAnchor), AfterFrame::Stop);
}

TEST(DecodeRun, ASeekThatLandedLateStartsEarlier)
{
    const int most = media::tuning::seekRetries;
    EXPECT_TRUE(media::startEarlier(105, 100, 90, false, 0));
    EXPECT_TRUE(media::startEarlier(105, 100, 90, false, most - 1));
    EXPECT_FALSE(media::startEarlier(105, 100, 90, false, most)) << "retried enough";
    EXPECT_FALSE(media::startEarlier(100, 100, 90, false, 0)) << "landed on the frame";
    EXPECT_FALSE(media::startEarlier(105, 100, 0, false, 0)) << "no start point before";
    EXPECT_FALSE(media::startEarlier(105, 100, 90, true, 0)) << "from the head of the file";
}

TEST(PrefetchWaitsForIndex, OnlyOnTheFirstFrameUnderAProvisionalIndex)
{
    struct Case
    {
        int64_t target, previousTarget;
        bool provisional, waits;
    };
    // clang-format off
    const Case cases[] = {
        { 0, 0, true, true },    // just opened: the exact index's decoding goes first
        { 0, 0, false, false },  // the exact index is there
        { 1, 0, true, false },   // a step forward is served meanwhile
        { 0, 1, true, false },   // and a step back to the first frame
        { 40, 3, true, false },  // and a jump
        { 40, 3, false, false },
    };
    // clang-format on
    for (const Case &c : cases) {
        Goal g = answered(c.target);
        g.previousTarget = c.previousTarget;
        EXPECT_EQ(media::prefetchWaitsForIndex(g, c.provisional), c.waits)
            << c.target << " after " << c.previousTarget << (c.provisional ? " provisional" : "");
    }
}

} // namespace
