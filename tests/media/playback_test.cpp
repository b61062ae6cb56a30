// SPDX-License-Identifier: GPL-3.0-or-later
// Playback: frames in order against the clock (the sound's when there is a
// device, a steady one otherwise), late frames dropped, pause keeps the
// frame, the end reported once, sound handed out in the one output format.

#include "audio_worker.h"
#include "clocked_sink.h"
#include "test_support.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using qdv::test::ClockedSink;
using qdv::test::stuckMs;
using qdv::test::waitUntil;

struct Recorder
{
    std::mutex mutex;
    std::vector<int64_t> frames;
    std::vector<uint64_t> serials; // of each frame
    std::atomic<int> ends { 0 };
    void attach(media::Engine &engine)
    {
        engine.setFrameCallback([this](const media::FramePtr &f, uint64_t serial) {
            std::lock_guard lock(mutex);
            frames.push_back(f->index());
            serials.push_back(serial);
        });
        engine.setEndCallback([this] { ++ends; });
    }
    bool waitEnd(int count = 1)
    {
        return waitUntil([this, count] { return ends >= count; });
    }
    // The frames handed out with `serial`, in order.
    std::vector<int64_t> framesOf(uint64_t serial)
    {
        std::lock_guard lock(mutex);
        std::vector<int64_t> out;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (serials[i] == serial)
                out.push_back(frames[i]);
        }
        return out;
    }
    // Until a frame after n has been shown.
    bool waitPast(int64_t n)
    {
        return waitUntil([&] {
            std::lock_guard lock(mutex);
            return !frames.empty() && frames.back() > n;
        });
    }
};

double secondsOf(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Plays from frame `from` on a steady clock, looking at the position until
// playback ends: the clock runs at real time, neither stuck nor racing, so
// each look lies between what the steady clock read around play() and
// around the look allows, however slowly this machine runs. Returns when
// play() was called.
Clock::time_point playWatchingTheClock(media::Engine &engine, int64_t from)
{
    const double start = engine.frameTime(from), end = engine.duration();
    const auto before = Clock::now();
    engine.play();
    const auto after = Clock::now();
    while (engine.playState() == media::Engine::PlayState::Playing) {
        const auto lookFrom = Clock::now();
        const double pos = engine.position();
        const auto lookTo = Clock::now();
        // A look that saw the end or a stopped clock is no sample.
        if (pos >= end || engine.playState() != media::Engine::PlayState::Playing)
            break;
        EXPECT_GE(pos, start + secondsOf(lookFrom - after) - 1e-6);
        EXPECT_LE(pos, start + secondsOf(lookTo - before) + 1e-6);
        std::this_thread::sleep_for(20ms);
    }
    return before;
}

void openAt(media::Engine &engine, const char *file, int64_t frame)
{
    engine.open(fixture(file));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    ASSERT_TRUE(engine.waitFrame(frame, stuckMs));
}

TEST(Playback, PlaysToTheEndOnceWithSound)
{
    ClockedSink sink(1.0);
    Recorder rec;
    media::Engine engine;
    rec.attach(engine);
    engine.setAudioOutput(&sink);
    openAt(engine, "clip.mp4", 75);
    // The frames ahead are decoded before playing, and the frames recorded
    // so far forgotten: what is recorded is what playback showed. (How many
    // it shows in the clip's time is measured by bench_playback.)
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    {
        std::lock_guard lock(rec.mutex);
        rec.frames.clear();
    }
    const auto before = Clock::now();
    engine.play();
    EXPECT_EQ(engine.playState(), media::Engine::PlayState::Playing);
    // Once a frame after the first has been shown the clock has moved on
    // from 3 s, and it never runs ahead of the time since play().
    ASSERT_TRUE(rec.waitPast(75));
    double mid = engine.position();
    EXPECT_GT(mid, 3.0);
    EXPECT_LE(mid, 3.0 + secondsOf(Clock::now() - before));
    ASSERT_TRUE(rec.waitEnd());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_EQ(engine.playState(), media::Engine::PlayState::Stopped);
    EXPECT_GT(sink.total(), media::AudioFormat::sampleRate / 2); // sound went out
    EXPECT_EQ(engine.audioFailure(), "");
    std::lock_guard lock(rec.mutex);
    ASSERT_FALSE(rec.frames.empty());
    for (size_t i = 1; i < rec.frames.size(); ++i)
        EXPECT_LT(rec.frames[i - 1], rec.frames[i]);
    EXPECT_EQ(rec.frames.back(), 99);
    EXPECT_EQ(codeOf(*engine.currentFrame()), 99);
}

TEST(Playback, PlaysFromTheFrameAskedForBeforeItIsShown)
{
    // Playback has reached the end; a frame is asked for and play follows at
    // once, before the answer can have come: playback starts at that frame,
    // where the clock starts, not after the last frame still on screen.
    ClockedSink noDevice(1.0, false);
    for (const int64_t asked : { 0, 40 }) {
        Recorder rec;
        media::Engine engine;
        rec.attach(engine);
        engine.setAudioOutput(&noDevice);
        openAt(engine, "clip.mp4", 99);
        engine.play();
        ASSERT_TRUE(rec.waitEnd()) << asked;
        engine.requestFrame(asked);
        const auto before = Clock::now();
        const uint64_t serial = engine.play();
        EXPECT_EQ(engine.playState(), media::Engine::PlayState::Playing) << asked;
        ASSERT_TRUE(rec.waitEnd(2)) << asked;
        EXPECT_GE(
            secondsOf(Clock::now() - before), engine.duration() - engine.frameTime(asked) - 1e-6)
            << asked;
        EXPECT_EQ(engine.playState(), media::Engine::PlayState::Stopped) << asked;
        const std::vector<int64_t> played = rec.framesOf(serial);
        ASSERT_FALSE(played.empty()) << asked << ": playback showed nothing";
        EXPECT_GE(played.front(), asked);
        for (size_t i = 1; i < played.size(); ++i)
            EXPECT_LT(played[i - 1], played[i]) << asked;
        EXPECT_EQ(played.back(), 99) << asked;
    }
}

TEST(Playback, SoundThatCannotStartKeepsItsReason)
{
    ClockedSink sink(1.0);
    media::AudioWorker worker(media::MovieFile::open(fixture("clip.mp4")), 99, 0, &sink);
    worker.start(0);
    ASSERT_TRUE(waitUntil([&] { return worker.finished(); }));
    EXPECT_EQ(worker.failure(), "no such audio stream");
    EXPECT_EQ(sink.total(), 0);
    // Stopped on purpose while it runs is no failure.
    media::AudioWorker good(media::MovieFile::open(fixture("clip.mp4")), 1, 0, &sink);
    good.start(0);
    good.stop();
    EXPECT_EQ(good.failure(), "");
}

TEST(Playback, WithoutDeviceRunsOnSteadyClock)
{
    ClockedSink noDevice(1.0, false);
    Recorder rec;
    media::Engine engine;
    rec.attach(engine);
    engine.setAudioOutput(&noDevice);
    openAt(engine, "clip.mp4", 80);
    const auto before = playWatchingTheClock(engine, 80);
    ASSERT_TRUE(rec.waitEnd());
    // 20 frames at 25 fps: the end comes only once the clock has passed them.
    EXPECT_GE(secondsOf(Clock::now() - before), engine.duration() - engine.frameTime(80) - 1e-6);
}

TEST(Playback, LateFramesAreDroppedNotPiledUp)
{
    // The frames' consumer takes 100 ms per frame: four times a frame's time.
    // On the steady clock, which the consumer cannot hold up unseen (the
    // sound's depends on how soon this machine runs the audio thread).
    ClockedSink sink(1.0, false);
    std::mutex mutex;
    std::vector<int64_t> shown;
    std::atomic<int> ends { 0 };
    media::Engine engine;
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t) {
        {
            std::lock_guard lock(mutex);
            shown.push_back(f->index());
        }
        std::this_thread::sleep_for(100ms);
    });
    engine.setEndCallback([&] { ++ends; });
    engine.setAudioOutput(&sink);
    openAt(engine, "clip.mp4", 50);
    // The frames ahead are decoded before playing, so that what is dropped
    // is what the consumer is late for, not what this machine decodes late.
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    {
        std::lock_guard lock(mutex);
        shown.clear();
    }
    // 2 s of clip: the clock does not wait for the slow consumer.
    playWatchingTheClock(engine, 50);
    ASSERT_TRUE(waitUntil([&] { return ends > 0; }));
    ASSERT_EQ(ends, 1);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]);
    EXPECT_LT(shown.size(), 35u); // of 49 frames, the late ones were dropped
    EXPECT_EQ(shown.back(), 99);
}

// True once the sink has been written to.
bool soundComes(ClockedSink &sink)
{
    return waitUntil([&] { return sink.total() > 0; });
}

TEST(Playback, ReplacedOutputIsNoLongerUsed)
{
    ClockedSink first(1.0), second(1.0);
    media::Engine engine;
    engine.setAudioOutput(&first);
    openAt(engine, "clip.mp4", 0);
    engine.play();
    // Waits for the sound rather than a fixed time: on a busy machine the
    // first samples can take longer than any fixed pause.
    ASSERT_TRUE(soundComes(first));
    engine.setAudioOutput(&second);
    const int64_t written = first.total();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(first.total(), written);
    EXPECT_EQ(engine.playState(), media::Engine::PlayState::Playing);
    engine.pause();
    engine.play(); // the next run sounds on the new output
    EXPECT_TRUE(soundComes(second));
    EXPECT_EQ(first.total(), written);
}

TEST(Playback, ClosingWhilePlayingEndsPromptly)
{
    ClockedSink sink(1.0);
    for (const char *file : { "clip.mp4", "mpeg2.mpg" }) {
        auto engine = std::make_unique<media::Engine>();
        engine->setAudioOutput(&sink);
        openAt(*engine, file, 0);
        engine->play();
        std::this_thread::sleep_for(150ms);
        auto t0 = Clock::now();
        engine.reset(); // joins every engine thread
        EXPECT_LT(Clock::now() - t0, 2s) << file;
    }
}

TEST(Playback, PauseKeepsTheFrameAndStepsStopPlayback)
{
    media::Engine engine;
    openAt(engine, "h264_bframes.mp4", 10);
    engine.play();
    // Until playback has shown a frame after the first.
    EXPECT_TRUE(waitUntil([&] {
        const media::FramePtr now = engine.currentFrame();
        return now && now->index() > 10;
    }));
    engine.pause();
    EXPECT_EQ(engine.playState(), media::Engine::PlayState::Paused);
    media::FramePtr shown = engine.currentFrame();
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->index(), 10);
    double pos = engine.position();
    EXPECT_EQ(engine.positionFrame(), shown->index());
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(engine.currentFrame(), shown);
    EXPECT_DOUBLE_EQ(engine.position(), pos);
    EXPECT_EQ(codeOf(*shown), shown->index());

    engine.play();
    std::this_thread::sleep_for(100ms);
    engine.requestFrame(3); // a step while playing stops playback and shows frame 3
    EXPECT_NE(engine.playState(), media::Engine::PlayState::Playing);
    media::FramePtr f = engine.waitFrame(3, stuckMs);
    ASSERT_TRUE(f);
    EXPECT_EQ(codeOf(*f), 3);
    EXPECT_EQ(engine.positionFrame(), 3);
}

} // namespace
