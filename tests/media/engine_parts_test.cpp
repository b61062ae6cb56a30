// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's shared parts on their own, without threads: the index slot
// (what is served, when the cache generation moves) and the request box
// (which answers it takes, once, and how a request ends playback).

#include "frame_cache.h"
#include "index_slot.h"
#include "play_clock.h"
#include "play_queue.h"
#include "request_box.h"
#include "sound.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using Answer = media::RequestBox::Answer;

// Frames 0..count-1 at 25 fps, one start point at frame 0.
media::IndexPtr indexOf(int64_t count)
{
    media::FrameIndexBuilder b({ 1, 25 });
    for (int64_t i = 0; i < count; ++i)
        b.addFrame(i, -1);
    b.addStart({ -1, 0, 0, 0, true });
    return b.build();
}

TEST(IndexSlot, TakesUpEachIndexOnceAndCountsReplacements)
{
    media::IndexSlot slot;
    slot.open(25, 4.0);
    // No index yet: the nominal rate answers.
    EXPECT_EQ(slot.latest(), nullptr);
    EXPECT_EQ(slot.count(), 100);
    EXPECT_DOUBLE_EQ(slot.timeOf(50), 2.0);
    EXPECT_EQ(slot.frameAt(2.0), 50);
    EXPECT_EQ(slot.frameAt(99.0), 99);

    const media::IndexPtr provisional = indexOf(30);
    slot.publish(provisional);
    EXPECT_FALSE(slot.servingLatest());
    const uint64_t first = slot.generation();
    EXPECT_FALSE(slot.takeUp()); // the first index replaces none
    EXPECT_EQ(slot.serving(), provisional);
    EXPECT_EQ(slot.generation(), first);
    EXPECT_TRUE(slot.servingLatest());
    EXPECT_FALSE(slot.takeUp());
    EXPECT_EQ(slot.count(), 30);
    EXPECT_FALSE(slot.isExact());
    EXPECT_EQ(slot.exact(), nullptr);

    const media::IndexPtr exact = indexOf(120);
    slot.publishExact(exact, "why");
    EXPECT_TRUE(slot.isExact());
    EXPECT_EQ(slot.exact(), exact);
    EXPECT_FALSE(slot.servingLatest()); // frames numbered by the provisional one are stale
    EXPECT_TRUE(slot.takeUp());
    EXPECT_EQ(slot.serving(), exact);
    EXPECT_EQ(slot.generation(), first + 1);

    // Closed and emptied, the reason of the last index stays until the next clip.
    slot.close();
    EXPECT_TRUE(slot.waitExact(std::chrono::steady_clock::now()));
    slot.clear();
    EXPECT_EQ(slot.latest(), nullptr);
    EXPECT_FALSE(slot.isExact());
    EXPECT_EQ(slot.failure(), "why");
    slot.open(25, 4.0);
    EXPECT_EQ(slot.failure(), "");
}

TEST(IndexSlot, AClosedSlotIsNotWaitedFor)
{
    media::IndexSlot slot;
    slot.open(25, 4.0);
    slot.close();
    // Would sleep for an hour (and the test time out) if closing were not seen.
    EXPECT_FALSE(slot.waitExact(std::chrono::steady_clock::now() + std::chrono::hours(1)));
}

// A clip of 120 frames, open, its first index served; the frame callback
// records what it is called with.
struct OpenBox
{
    media::IndexSlot slot;
    media::FrameCache cache;
    media::PlayQueue queue;
    media::Sound sound;
    media::PlayClock clock { sound };
    media::RequestBox box;
    std::vector<std::pair<int64_t, uint64_t>> calls; // frame, serial

    explicit OpenBox(int64_t frames = 120)
    {
        slot.open(25, 4.8);
        queue.open();
        box.open(smallPicture(0));
        box.setFrameCallback([this](const media::FramePtr &f, uint64_t serial) {
            calls.emplace_back(f->index(), serial);
        });
        box.publish(slot, indexOf(frames));
        box.waitForFirstIndex(slot);
    }
    bool deliver(int64_t n, uint64_t serial, Answer how, uint64_t generation)
    {
        return box.deliver(smallPicture(n), serial, how, generation, {}, slot);
    }
};

TEST(RequestBox, TakesOneAnswerPerRequestAndRefusesStaleOnes)
{
    OpenBox b;
    const uint64_t generation = b.slot.generation();
    EXPECT_EQ(b.box.ask(1000, b.slot, b.queue).target, 119); // clamped to the clip
    EXPECT_EQ(b.box.ask(-5, b.slot, b.queue).target, 0);
    const media::RequestBox::Asked asked = b.box.ask(10, b.slot, b.queue);
    EXPECT_EQ(asked.target, 10);
    EXPECT_EQ(asked.direction, 1);

    struct Case
    {
        const char *what;
        uint64_t serial;
        Answer how;
        uint64_t generation;
        bool taken;
    };
    // clang-format off
    const Case cases[] = {
        { "an older request's",           asked.serial - 1, Answer::Decoded, 0,              false },
        { "cached before the cache went", asked.serial,     Answer::Cached,  generation + 1, false },
        { "decoded for it",               asked.serial,     Answer::Decoded, 0,              true  },
        { "a second answer",              asked.serial,     Answer::Cached,  generation,     false },
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(b.deliver(10, c.serial, c.how, c.generation), c.taken) << c.what;
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0], std::make_pair(int64_t(10), asked.serial));
    const media::FramePtr answer = b.box.waitAnswer(asked.serial, std::chrono::steady_clock::now());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->index(), 10);
    EXPECT_EQ(b.box.stats().answeredByDecoding, 1);
    EXPECT_EQ(b.box.stats().answeredFromCache, 0);
}

TEST(RequestBox, AnIndexNotYetTakenUpHoldsAnswersBack)
{
    OpenBox b;
    const uint64_t serial = b.box.ask(10, b.slot, b.queue).serial;
    ASSERT_TRUE(b.box.publishExact(b.slot, indexOf(100), ""));
    EXPECT_FALSE(b.deliver(10, serial, Answer::Decoded, 0));
    EXPECT_EQ(b.box.takeUpIndex(b.slot, b.cache), media::RequestBox::TakeUp::Replaced);
    EXPECT_TRUE(b.deliver(10, serial, Answer::Decoded, 0)); // answered again, same serial
    EXPECT_EQ(b.box.takeUpIndex(b.slot, b.cache), media::RequestBox::TakeUp::Same);
}

TEST(RequestBox, AFramePassedStaysWantedWhileItsForwardRunGoesOn)
{
    // A frame handed out on the way of a held ">" is still to be shown when
    // newer requests of the same run came before the caller could take it;
    // once the run ends (a step back, a jump back to the start, playback) it
    // is stale like any older answer.
    struct Case
    {
        const char *what;
        std::vector<int64_t> after; // requests after the one the frame was handed for (-1: play)
        int64_t frame;
        bool wanted;
    };
    // clang-format off
    const Case cases[] = {
        { "the newest request's own",           {},               20, true  },
        { "passed, the run going on",           {21, 22, 30},     20, true  },
        { "passed, the same request again",     {20},             20, true  },
        { "beyond the newest request",          {21},             25, false },
        { "after a step back",                  {21, 19},         20, false },
        { "after the run began again at 0",     {21, 0},          20, false },
        { "after the run began again, going on",{21, 0, 1, 40},   20, false },
        { "after playback began",               {21, -1},         20, false },
    };
    // clang-format on
    for (const Case &c : cases) {
        OpenBox b;
        b.box.ask(5, b.slot, b.queue); // a run before, going back to it
        b.box.ask(3, b.slot, b.queue);
        b.box.ask(10, b.slot, b.queue);
        const uint64_t handedWith = b.box.ask(20, b.slot, b.queue).serial;
        for (int64_t n : c.after) {
            if (n < 0)
                b.box.play(b.slot, b.clock);
            else
                b.box.ask(n, b.slot, b.queue);
        }
        EXPECT_EQ(b.box.stillWanted(handedWith, c.frame), c.wanted) << c.what;
    }
}

TEST(RequestBox, FramesPassedOnTheWayAreShownInOrder)
{
    OpenBox b;
    b.box.ask(10, b.slot, b.queue);
    const uint64_t serial = b.box.ask(12, b.slot, b.queue).serial;
    EXPECT_EQ(b.box.passedAfter(0), 10); // still wanted, on the way to 12
    b.box.deliverPassed(smallPicture(11), b.slot); // never asked for: not shown
    b.box.deliverPassed(smallPicture(10), b.slot);
    EXPECT_EQ(b.box.passedAfter(0), -1);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0], std::make_pair(int64_t(10), serial));
    EXPECT_TRUE(b.deliver(12, serial, Answer::Decoded, 0));
}

// A held step far ahead of the decoder: every frame the user passed stays
// wanted, however many, and is shown as the decoder reaches it.
TEST(RequestBox, EveryFramePassedStaysWantedHoweverFarAhead)
{
    OpenBox b(3000);
    for (const int64_t step : { 1, 3 }) {
        SCOPED_TRACE(step);
        b.box.ask(0, b.slot, b.queue);
        b.deliver(0, b.box.serial(), Answer::Decoded, 0);
        b.calls.clear();
        for (int64_t n = step; n <= 2000 * step / 2; n += step)
            b.box.ask(n, b.slot, b.queue);
        for (const int64_t n : { int64_t(0), 10 * step, 700 * step, 998 * step })
            EXPECT_EQ(b.box.passedAfter(n), n + step);
        b.box.deliverPassed(smallPicture(700 * step), b.slot);
        EXPECT_EQ(b.box.passedAfter(0), 701 * step);
        ASSERT_EQ(b.calls.size(), 1u);
        EXPECT_EQ(b.calls[0].first, 700 * step);
    }
}

TEST(RequestBox, ARequestBeforePlaybackBeginsEndsIt)
{
    OpenBox b;
    const media::RequestBox::Started started = b.box.play(b.slot, b.clock);
    ASSERT_TRUE(started.from);
    EXPECT_EQ(b.box.state(), media::PlayState::Playing);
    const media::RequestBox::Asked asked = b.box.ask(5, b.slot, b.queue);
    EXPECT_TRUE(asked.endedPlaying);
    EXPECT_EQ(b.box.state(), media::PlayState::Paused);
    // The video thread comes to the playback after the request: it never runs.
    b.box.beginPlayback(started.serial, 4, 0.04, b.queue);
    EXPECT_FALSE(b.queue.push(started.serial, smallPicture(1)));
    EXPECT_FALSE(b.box.stillPlaying(started.serial, b.slot.serving(), b.slot));
    EXPECT_FALSE(b.box.endPlayback(started.serial, 120, b.queue)); // no end reported
    EXPECT_FALSE(b.deliver(1, started.serial, Answer::Played, 0));
}

} // namespace
