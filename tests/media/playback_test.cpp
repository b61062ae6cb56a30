// SPDX-License-Identifier: GPL-3.0-or-later
// Playback: frames in order against the clock (the sound's when there is a
// device, a steady one otherwise), late frames dropped, pause keeps the
// frame, the end reported once, sound handed out in the one output format.

#include "audio_worker.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A sound device that plays `speed` times real time from its first write,
// with 200 ms of buffer; or no device at all.
class FakeSink : public media::AudioOutput
{
public:
    explicit FakeSink(double speed, bool device = true)
        : m_speed(speed)
        , m_device(device)
    {
    }
    void reset() override
    {
        std::lock_guard lock(m_mutex);
        m_written = 0;
        m_started = false;
    }
    int write(const int16_t *samples, int frames) override
    {
        std::lock_guard lock(m_mutex);
        if (!samples || frames <= 0)
            return 0;
        if (!m_started) {
            m_started = true;
            m_start = Clock::now();
        }
        int64_t room = playedLocked() + media::AudioFormat::sampleRate / 5 - m_written;
        int took = int(std::clamp<int64_t>(room, 0, frames));
        m_written += took;
        m_total += took;
        return took;
    }
    int64_t playedFrames() override
    {
        if (!m_device)
            return -1;
        std::lock_guard lock(m_mutex);
        return playedLocked();
    }
    void setPaused(bool) override { }
    int64_t total()
    {
        std::lock_guard lock(m_mutex);
        return m_total;
    }

private:
    int64_t playedLocked() const
    {
        if (!m_started)
            return 0;
        std::chrono::duration<double> t = Clock::now() - m_start;
        return std::min<int64_t>(
            m_written, int64_t(t.count() * m_speed * media::AudioFormat::sampleRate));
    }
    std::mutex m_mutex;
    const double m_speed;
    const bool m_device;
    bool m_started = false;
    Clock::time_point m_start;
    int64_t m_written = 0, m_total = 0;
};

struct Recorder
{
    std::mutex mutex;
    std::vector<int64_t> frames;
    std::atomic<int> ends { 0 };
    void attach(media::Engine &engine)
    {
        engine.setFrameCallback([this](const media::FramePtr &f, uint64_t) {
            std::lock_guard lock(mutex);
            frames.push_back(f->index());
        });
        engine.setEndCallback([this] { ++ends; });
    }
    bool waitEnd(std::chrono::milliseconds limit)
    {
        auto until = Clock::now() + limit;
        while (ends == 0 && Clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return ends > 0;
    }
    // Until a frame after n has been shown.
    bool waitPast(int64_t n, std::chrono::milliseconds limit)
    {
        auto until = Clock::now() + limit;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (!frames.empty() && frames.back() > n)
                    return true;
            }
            if (Clock::now() >= until)
                return false;
            std::this_thread::sleep_for(5ms);
        }
    }
};

// Bounds of waits for what a correct engine does at once or within the
// clip's own time; only a stuck engine reaches them, however busy the machine.
constexpr auto stuck = 30s;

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
    ASSERT_TRUE(engine.waitIndexComplete(10000));
    ASSERT_TRUE(engine.waitFrame(frame, 10000));
}

TEST(Playback, PlaysToTheEndOnceWithSound)
{
    FakeSink sink(1.0);
    Recorder rec;
    media::Engine engine;
    rec.attach(engine);
    engine.setAudioOutput(&sink);
    openAt(engine, "clip.mp4", 75);
    // The frames ahead are decoded before playing, so that how many are shown
    // depends on the clock, not on how fast this machine decodes.
    ASSERT_TRUE(engine.waitIdle(30000));
    {
        std::lock_guard lock(rec.mutex);
        rec.frames.clear();
    }
    const auto before = Clock::now();
    engine.play();
    EXPECT_EQ(engine.playState(), media::Engine::PlayState::Playing);
    // Once a frame after the first has been shown the clock has moved on
    // from 3 s, and it never runs ahead of the time since play().
    ASSERT_TRUE(rec.waitPast(75, stuck));
    double mid = engine.position();
    EXPECT_GT(mid, 3.0);
    EXPECT_LE(mid, 3.0 + secondsOf(Clock::now() - before));
    ASSERT_TRUE(rec.waitEnd(stuck));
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
    EXPECT_GT(rec.frames.size(), 15u); // real time at 25 fps: little or nothing dropped
    EXPECT_EQ(codeOf(*engine.currentFrame()), 99);
}

TEST(Playback, SoundThatCannotStartKeepsItsReason)
{
    FakeSink sink(1.0);
    media::AudioWorker worker(media::MovieFile::open(fixture("clip.mp4")), 99, 0, &sink);
    worker.start(0);
    const auto deadline = Clock::now() + stuck;
    while (!worker.finished() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(worker.finished());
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
    FakeSink noDevice(1.0, false);
    Recorder rec;
    media::Engine engine;
    rec.attach(engine);
    engine.setAudioOutput(&noDevice);
    openAt(engine, "clip.mp4", 80);
    const auto before = playWatchingTheClock(engine, 80);
    ASSERT_TRUE(rec.waitEnd(stuck));
    // 20 frames at 25 fps: the end comes only once the clock has passed them.
    EXPECT_GE(secondsOf(Clock::now() - before), engine.duration() - engine.frameTime(80) - 1e-6);
}

TEST(Playback, LateFramesAreDroppedNotPiledUp)
{
    // The frames' consumer takes 100 ms per frame: four times a frame's time.
    // On the steady clock, which the consumer cannot hold up unseen (the
    // sound's depends on how soon this machine runs the audio thread).
    FakeSink sink(1.0, false);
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
    ASSERT_TRUE(engine.waitIdle(30000));
    {
        std::lock_guard lock(mutex);
        shown.clear();
    }
    // 2 s of clip: the clock does not wait for the slow consumer.
    const auto t0 = playWatchingTheClock(engine, 50);
    while (ends == 0 && Clock::now() - t0 < stuck)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(ends, 1);
    std::lock_guard lock(mutex);
    ASSERT_FALSE(shown.empty());
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]);
    EXPECT_LT(shown.size(), 35u); // of 49 frames, the late ones were dropped
    EXPECT_EQ(shown.back(), 99);
}

// True once the sink has been written to, polled until the timeout.
bool soundWithin(FakeSink &sink, std::chrono::milliseconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (sink.total() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(10ms);
    return sink.total() > 0;
}

TEST(Playback, ReplacedOutputIsNoLongerUsed)
{
    FakeSink first(1.0), second(1.0);
    media::Engine engine;
    engine.setAudioOutput(&first);
    openAt(engine, "clip.mp4", 0);
    engine.play();
    // Waits for the sound rather than a fixed time: on a busy machine the
    // first samples can take longer than any fixed pause.
    ASSERT_TRUE(soundWithin(first, stuck));
    engine.setAudioOutput(&second);
    const int64_t written = first.total();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(first.total(), written);
    EXPECT_EQ(engine.playState(), media::Engine::PlayState::Playing);
    engine.pause();
    engine.play(); // the next run sounds on the new output
    EXPECT_TRUE(soundWithin(second, stuck));
    EXPECT_EQ(first.total(), written);
}

TEST(Playback, ClosingWhilePlayingEndsPromptly)
{
    FakeSink sink(1.0);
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
    for (const auto until = Clock::now() + stuck; Clock::now() < until;) {
        media::FramePtr now = engine.currentFrame();
        if (now && now->index() > 10)
            break;
        std::this_thread::sleep_for(5ms);
    }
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
    media::FramePtr f = engine.waitFrame(3, 10000);
    ASSERT_TRUE(f);
    EXPECT_EQ(codeOf(*f), 3);
    EXPECT_EQ(engine.positionFrame(), 3);
}

} // namespace
