// SPDX-License-Identifier: GPL-3.0-or-later
// The request path: requests never wait, the newest wins, an answer to an
// older request is never handed out as current, the cache stays within its
// budget, and a small budget changes speed, never which frame is shown.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Holds the engine's threads in its frame callback while closed: a
// consumer that does not return. Declare it before the engine (which
// calls it) and keep openAtExit()'s guard after the engine, so that the
// threads are let go before the engine is destroyed, however a test ends.
class CallbackGate
{
public:
    // Called from the frame callback: waits while the gate is closed.
    void pass(const std::function<void()> &whileLocked = {})
    {
        std::unique_lock lock(m_mutex);
        if (whileLocked)
            whileLocked();
        m_held = m_held || m_closed;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_closed; });
    }
    void close(const std::function<void()> &whileLocked = {})
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_held = false;
        if (whileLocked)
            whileLocked();
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_closed = false;
        m_changed.notify_all();
    }
    // Whether a thread came to the closed gate within the bound.
    bool waitHeld()
    {
        return waitFor([&] { return m_held; });
    }
    // Whether `done`, read under the gate's lock, came true within the bound.
    bool waitFor(const std::function<bool()> &done)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), done);
    }
    std::mutex &mutex() { return m_mutex; }

    struct OpenAtExit
    {
        CallbackGate &gate;
        ~OpenAtExit() { gate.open(); }
    };
    OpenAtExit openAtExit() { return { *this }; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false, m_held = false;
};

TEST(RequestPath, NewestRequestWinsAndStaleAnswersAreNotCurrent)
{
    // Declared before the engine, which outlives them otherwise: its threads
    // may call back until the engine is destroyed.
    std::mutex mutex;
    std::map<uint64_t, int64_t> asked; // serial -> frame
    std::vector<std::pair<uint64_t, int64_t>> answers;
    media::Engine engine;
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t serial) {
        std::lock_guard lock(mutex);
        answers.push_back({ serial, f->index() });
    });
    engine.open(fixture("h264_bframes.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    uint64_t last = 0;
    for (int64_t n : { 90, 5, 61, 33, 77, 12, 48 }) {
        uint64_t serial = engine.requestFrame(n);
        std::lock_guard lock(mutex);
        asked[serial] = n;
        last = serial;
    }
    media::FramePtr f = engine.waitFrame(48, stuckMs); // the same frame, a newer serial
    ASSERT_TRUE(f);
    EXPECT_EQ(f->index(), 48);
    EXPECT_EQ(codeOf(*f), 48);
    std::lock_guard lock(mutex);
    for (auto [serial, frame] : answers) {
        if (asked.count(serial)) {
            EXPECT_EQ(frame, asked[serial]) << "an answer carries its own request's frame";
        }
        EXPECT_GE(serial, 1u);
    }
    // The answers come in request order: an older one never follows a newer one.
    for (size_t i = 1; i < answers.size(); ++i)
        EXPECT_LT(answers[i - 1].first, answers[i].first);
    EXPECT_GT(engine.currentSerial(), last);
}

// Requests in a forward run that come faster than frames decode (timed
// stepping every millisecond): what is shown moves forward only, is always a
// frame that was asked for, and ends on the newest request. (How many frames
// on the way reach the screen depends on the machine's speed; the timed
// stepping benchmark measures it.)
TEST(RequestPath, FastForwardRunShowsRequestedFramesInOrder)
{
    std::mutex mutex;
    std::vector<int64_t> shown;
    media::Engine engine; // after what its callback uses, so that it stops first
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t serial) {
        std::lock_guard lock(mutex);
        if (serial >= engine.currentSerial())
            shown.push_back(f->index());
    });
    media::EngineSettings settings = engine.settings();
    settings.decodeThreads = 1; // slow decoding, so that requests overtake it
    engine.setSettings(settings);
    engine.open(fixture("h264_bframes.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    std::vector<int64_t> asked;
    for (int64_t n = 3; n <= 93; n += 2) {
        engine.requestFrame(n);
        asked.push_back(n);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    media::FramePtr last = engine.waitFrame(93, stuckMs);
    ASSERT_TRUE(last);
    EXPECT_EQ(codeOf(*last), 93);
    // The callback runs just after the frame becomes current: let it finish.
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !shown.empty() && shown.back() == 93;
    }));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 93);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(std::binary_search(asked.begin(), asked.end(), shown[i]))
            << "frame " << shown[i] << " was never asked for";
        // waitFrame(93) asks once more: when the run got there first, 93 is
        // answered twice, the second time from the cache.
        const bool answeredAgain = i + 1 == shown.size() && shown[i] == 93;
        if (i > 0 && !answeredAgain) {
            EXPECT_LT(shown[i - 1], shown[i]) << "the picture went back";
        } else if (i > 0) {
            EXPECT_LE(shown[i - 1], shown[i]) << "the picture went back";
        }
    }
}

// Requests that outrun the decoder, the video thread held in the callback
// of the picture on screen while they come, so that they all outrun it.
struct OutrunCase
{
    const char *name;
    int64_t held; // the picture the video thread is held at
    int64_t first, last; // the requests that come while it is held
    int64_t shown; // pictures shown, the held one included
    size_t risingFrom; // the index in what is shown from which it only rises
};

class RequestsOutrun : public ::testing::TestWithParam<OutrunCase>
{
};

// clang-format off
INSTANTIATE_TEST_SUITE_P(RequestPath, RequestsOutrun, ::testing::Values(
    // A held ">" at a fast pace, from the GOP 100..199 into the GOP
    // 300..399: the decoder goes on through the frames passed and shows
    // each in order, instead of seeking to the newest target's GOP and
    // throwing away what lay between.
    OutrunCase{"FarAheadShowTheFramesPassedInOrder",        150, 151, 395, 246, 1},
    // A held ">" that reached the end and starts again from the first
    // frame: the frames passed on the new way are shown (all after its
    // first step), though they lie below the picture the old way left on
    // screen.
    OutrunCase{"AfterGoingBackShowTheFramesPassedInOrder",  350, 150, 195,  46, 2}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_P(RequestsOutrun, ShowTheFramesPassed)
{
    const OutrunCase &c = GetParam();
    CallbackGate gate;
    std::vector<int64_t> shown; // under the gate's lock
    media::Engine engine; // after what its callback uses, so that it stops first
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t) {
        gate.pass([&] { shown.push_back(f->index()); });
    });
    media::EngineSettings settings;
    settings.decodeThreads = 2;
    engine.setSettings(settings);
    engine.open(fixture("long_gop.mp4")); // GOPs of 100
    const auto letGoAtEnd = gate.openAtExit();
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    gate.close([&] { shown.clear(); });
    engine.requestFrame(c.held);
    ASSERT_TRUE(gate.waitHeld());
    for (int64_t n = c.first; n <= c.last; ++n)
        engine.requestFrame(n);
    gate.open();
    ASSERT_TRUE(gate.waitFor([&] { return !shown.empty() && shown.back() == c.last; }));
    std::lock_guard lock(gate.mutex());
    ASSERT_EQ(shown.front(), c.held);
    for (size_t i = c.risingFrom; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1], shown[i]) << "the picture went back";
    EXPECT_EQ(int64_t(shown.size()), c.shown);
}

TEST(RequestPath, RequestsReturnAtOnce)
{
    // A burst of far jumps while the engine's threads are held in the frame
    // callback, as by a consumer that does not return: each call only
    // queues; none waits for decoding or for an answer to be taken.
    CallbackGate gate;
    media::Engine engine; // after what its callback uses, so that it stops first
    engine.setFrameCallback([&](const media::FramePtr &, uint64_t) { gate.pass(); });
    engine.open(fixture("mpeg2.mpg"));
    const auto letGoAtEnd = gate.openAtExit();
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    gate.close();
    engine.requestFrame(50);
    ASSERT_TRUE(gate.waitHeld());
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread burst([&] {
        for (int i = 0; i < 200; ++i)
            engine.requestFrame((i * 37) % 100);
        done.set_value();
    });
    // A bound only for a request that never returns; a correct engine is done at once.
    const bool returned = finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    gate.open();
    burst.join();
    EXPECT_TRUE(returned) << "a request waited for the engine's threads";
    media::FramePtr f = engine.waitFrame(99, stuckMs);
    ASSERT_TRUE(f);
    EXPECT_EQ(codeOf(*f), 99);
}

TEST(RequestPath, CacheStaysWithinBudgetAndFramesStayExact)
{
    media::Engine engine;
    media::EngineSettings settings;
    settings.cacheBytes = 1 << 20; // a handful of 320x240 frames
    engine.setSettings(settings);
    engine.open(fixture("h264_bframes.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    for (int64_t n = 99; n >= 60; --n) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), n);
        EXPECT_LE(engine.cacheBytesUsed(), settings.cacheBytes);
    }
}

TEST(RequestPath, BackwardStepsArePrefetched)
{
    media::Engine engine;
    engine.open(fixture("h264_bframes.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    ASSERT_TRUE(engine.waitFrame(95, stuckMs));
    media::FramePtr f94 = engine.waitFrame(94, stuckMs); // a step back starts the prefetch
    ASSERT_TRUE(f94);
    // The stretch before the frame fills in without further requests: far
    // more frames than the last GOP (90..99) and the frames ahead can hold.
    const int64_t wanted = 40 * int64_t(f94->bytes());
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    EXPECT_GE(engine.cacheBytesUsed(), wanted);
    for (int64_t n = 93; n >= 70; --n) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), n);
    }
}

// Steps back a user makes while the engine decodes a piece of the stretch
// behind the frame shown, in the tests that step back through GOPs.
constexpr int64_t stepsPerFill = 8;

TEST(RequestPath, SteppingBackThroughGopsIsAnsweredFromTheCache)
{
    // A budget of about one and a half GOPs of this clip (GOPs of 30 frames):
    // the stretch before the frame shown has to be decoded piece by piece,
    // while the steps come, early enough that none of them waits.
    // A user passes a few frames while the decoder fills a piece: the engine
    // is let finish its decoding after every few steps (waiting for that,
    // not for a time, so that what is counted is the policy, not the
    // machine's speed), and the steps in between must find their frames
    // already decoded.
    media::Engine engine;
    media::EngineSettings settings;
    settings.decodeThreads = 2;
    settings.cacheBytes = 5 << 20;
    engine.setSettings(settings);
    engine.open(fixture("h264_bframes.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    const int64_t last = engine.frameCount() - 1;
    const int64_t firstGop = 90; // the last GOP: 90..99
    ASSERT_GE(last, firstGop);
    auto stepTo = [&](int64_t n) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), n);
        if (n % stepsPerFill == 0) {
            ASSERT_TRUE(engine.waitIdle(stuckMs));
        }
    };
    for (int64_t n = last; n >= firstGop; --n)
        stepTo(n);
    const media::EngineStats before = engine.stats();
    for (int64_t n = firstGop - 1; n >= 0; --n)
        stepTo(n);
    const media::EngineStats after = engine.stats();
    EXPECT_EQ(after.answeredFromCache - before.answeredFromCache, firstGop);
    EXPECT_EQ(after.answeredByDecoding - before.answeredByDecoding, 0);
    EXPECT_LE(engine.cacheBytesUsed(), settings.cacheBytes);
}

TEST(RequestPath, SteppingBackThroughGopsLongerThanTheCacheIsAnsweredFromTheCache)
{
    // GOPs of 100 frames and a cache of under half of one: the stretch behind
    // is filled in pieces, each of which decodes its GOP from the start, and
    // each must be under way early enough: a user stepping back passes a few
    // frames while the decoder goes through a whole GOP. The engine is let
    // finish its decoding after every few steps (waiting for that, not for a
    // time, so that what is counted is the policy, not the machine's speed),
    // and the steps in between must find their frames already decoded.
    media::Engine engine;
    media::EngineSettings settings;
    settings.decodeThreads = 2;
    // 47 pictures of 320x240, 12 of them the two frame threads' and the
    // decoder's: a cache of about 34 frames.
    settings.cacheBytes = (5 << 20) + (1 << 19);
    engine.setSettings(settings);
    engine.open(fixture("long_gop.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    const int64_t gop = 100, last = engine.frameCount() - 1;
    ASSERT_EQ(last, 4 * gop - 1);
    ASSERT_TRUE(engine.waitFrame(last, stuckMs)); // decodes the last GOP up to its end
    auto stepTo = [&](int64_t n) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), n);
        EXPECT_LE(engine.cacheBytesUsed(), engine.cacheBudget());
        if (n % stepsPerFill == 0) {
            ASSERT_TRUE(engine.waitIdle(stuckMs));
        }
    };
    const int64_t firstGop = last - gop + 1;
    for (int64_t n = last - 1; n >= firstGop; --n)
        stepTo(n);
    // Three GOPs back, each of them entered at its last frame.
    const media::EngineStats before = engine.stats();
    for (int64_t n = firstGop - 1; n >= firstGop - 3 * gop; --n)
        stepTo(n);
    const media::EngineStats after = engine.stats();
    EXPECT_EQ(after.answeredByDecoding - before.answeredByDecoding, 0);
    EXPECT_EQ(after.answeredFromCache - before.answeredFromCache, 3 * gop);
}

TEST(RequestPath, AfterAJumpItsGopBehindIsFilledAndStepsBackComeFromTheCache)
{
    // A jump 50 frames into a GOP of 100: once the frames ahead are in, the
    // 50 behind are decoded too, while the user looks, so that stepping back
    // through them at any pace waits for none.
    media::Engine engine;
    media::EngineSettings settings;
    settings.decodeThreads = 2;
    engine.setSettings(settings); // the default budget holds the GOP and more
    engine.open(fixture("long_gop.mp4"));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    const int64_t gopStart = 200, target = 250;
    ASSERT_TRUE(engine.waitFrame(target, stuckMs));
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    const media::EngineStats before = engine.stats();
    for (int64_t n = target - 1; n >= gopStart; --n) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), n);
    }
    const media::EngineStats after = engine.stats();
    EXPECT_EQ(after.answeredByDecoding - before.answeredByDecoding, 0);
    EXPECT_EQ(after.answeredFromCache - before.answeredFromCache, target - gopStart);
}

TEST(RequestPath, AJumpMetOnTheWayLeavesOutWhatNothingRefersTo)
{
    // A jump 40 frames on in the same GOP comes while the video thread hands
    // out the frame before it: decoding on gets there, and decodes only what
    // a fresh jump to it from the GOP's start would, not every frame between.
    const int64_t first = 250, second = 290; // in the GOP 200..299
    const std::string path = fixture("long_gop.mp4");
    media::EngineSettings settings;
    settings.decodeThreads = 2;
    int64_t fresh = 0;
    {
        media::Engine engine;
        engine.setSettings(settings);
        engine.open(path);
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
        ASSERT_TRUE(engine.waitIdle(stuckMs));
        media::FramePtr f = engine.waitFrame(second, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), second);
        fresh = engine.stats().lastAnswerPictures;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    media::FramePtr answer;
    media::Engine engine; // after what its callback uses, so that it stops first
    // However the test ends, the callback is let go, or the engine's
    // threads would never stop.
    struct Release
    {
        std::mutex &mutex;
        std::condition_variable &changed;
        bool &released;
        ~Release()
        {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
    } release { mutex, changed, released };
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t) {
        std::unique_lock lock(mutex);
        if (f->index() == first && !released) {
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        } else if (f->index() == second) {
            answer = f;
            changed.notify_all();
        }
    });
    engine.setSettings(settings);
    engine.open(path);
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    ASSERT_TRUE(engine.waitIdle(stuckMs));
    engine.requestFrame(first);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; }));
    }
    engine.requestFrame(second); // while the video thread is held in the callback
    std::unique_lock lock(mutex);
    released = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return bool(answer); }));
    EXPECT_EQ(codeOf(*answer), second);
    const media::EngineStats stats = engine.stats();
    EXPECT_EQ(stats.answeredByDecoding, 2);
    // The run decoded both answers: at most the pictures in flight in the
    // two frame threads and the decoder when the second came, more.
    EXPECT_LE(stats.lastAnswerPictures, fresh + 4);
}

TEST(RequestPath, RequestsBeforeTheExactIndexAreAnsweredThenExact)
{
    // Transport and program streams need a decoding pass for the exact
    // index; requests are answered meanwhile, and exactly once it is there.
    for (const char *file : { "interlaced.ts", "mpeg2.mpg" }) {
        media::Engine engine;
        engine.open(fixture(file));
        media::FramePtr early = engine.waitFrame(60, stuckMs);
        ASSERT_TRUE(early) << file;
        EXPECT_NEAR(codeOf(*early), 60, 2) << file;
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
        media::FramePtr exact = engine.waitFrame(61, stuckMs);
        ASSERT_TRUE(exact);
        EXPECT_EQ(codeOf(*exact), 61) << file;
    }
}

TEST(RequestPath, EstimatesBeforeIndexAndCallbackOnCompletion)
{
    std::atomic<int> completions { 0 };
    media::Engine engine; // after what its callback uses, so that it stops first
    engine.setIndexCallback([&] { ++completions; });
    engine.open(fixture("mpeg4_bframes.avi"));
    EXPECT_GT(engine.frameCount(), 0); // an estimate or already exact
    EXPECT_TRUE(engine.currentFrame());
    EXPECT_EQ(codeOf(*engine.currentFrame()), 0); // frame 0 is shown at open
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    // The callback comes just after the index is published.
    EXPECT_TRUE(waitUntil([&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(engine.frameCount(), 100);
    EXPECT_NEAR(engine.duration(), 4.0, 1e-6);
    media::StreamInfo info = engine.info();
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.codec, "mpeg4");
    EXPECT_FALSE(info.hasAudio);
}

TEST(RequestPath, ReportsRotationFromTheDisplayMatrix)
{
    media::Engine engine;
    engine.open(fixture("rotated.mp4"));
    EXPECT_EQ(engine.info().rotation, 270);
    EXPECT_EQ(engine.info().sarNum, 1);
    engine.open(fixture("clip.mp4"));
    EXPECT_EQ(engine.info().rotation, 0);
    EXPECT_TRUE(engine.info().hasAudio);
    EXPECT_DOUBLE_EQ(engine.info().fps, 25.0);
}

// The first frame of a clip in BGRA at its own size; no pixels when there is
// no frame or it does not convert.
struct Bgra
{
    int width = 0, height = 0;
    std::vector<unsigned char> px;
    const unsigned char *at(int x, int y) const { return &px[(size_t(y) * width + x) * 4]; }
};

Bgra firstFrameBgra(const char *file)
{
    media::Engine engine;
    engine.open(fixture(file));
    media::FramePtr f = engine.currentFrame();
    Bgra b;
    if (!f)
        return b;
    b.width = f->width();
    b.height = f->height();
    b.px.resize(size_t(b.width) * b.height * 4);
    if (!media::BgraConverter().convert(*f, b.px.data(), b.width, b.height, b.width * 4))
        b.px.clear();
    return b;
}

TEST(RequestPath, ConvertsWithTheStreamsOwnMatrixAndRange)
{
    // HD pure red, tagged BT.709 or not: red comes out red (BT.601 would not).
    for (const char *file : { "hd709.mp4", "hd_untagged.mp4" }) {
        const Bgra b = firstFrameBgra(file);
        ASSERT_FALSE(b.px.empty()) << file;
        const unsigned char *centre = b.at(b.width / 2, b.height / 2);
        EXPECT_NEAR(centre[2], 255, 6) << file; // R
        EXPECT_NEAR(centre[1], 0, 6) << file; // G
        EXPECT_NEAR(centre[0], 0, 6) << file; // B
    }
    // Full-range MJPEG and limited-range H.264 of the same grey show the same grey.
    int grey[2];
    int i = 0;
    for (const char *file : { "mjpeg.avi", "h264_bframes.mp4" }) {
        const Bgra b = firstFrameBgra(file);
        ASSERT_FALSE(b.px.empty()) << file;
        grey[i++] = b.at(4, b.height * 7 / 8)[1];
    }
    EXPECT_NEAR(grey[0], grey[1], 2);
    EXPECT_NEAR(grey[1], (90 - 16) * 255 / 219, 3);
}

TEST(RequestPath, ConvertsToBgraAtAnySize)
{
    media::Engine engine;
    engine.open(fixture("clip.mp4"));
    media::FramePtr f = engine.waitFrame(77, stuckMs);
    ASSERT_TRUE(f);
    media::BgraConverter converter;
    for (auto [w, h] : { std::pair { 80, 60 }, { 640, 480 }, { 333, 111 } }) {
        std::vector<unsigned char> bgra(size_t(w) * h * 4 + 64);
        const int stride = w * 4 + 16; // padded rows, as QImage may have
        bgra.resize(size_t(stride) * h);
        ASSERT_TRUE(converter.convert(*f, bgra.data(), w, h, stride));
        EXPECT_EQ(qdvReadFrameCode(bgra.data(), w, h, stride), 77) << w << "x" << h;
    }
    EXPECT_FALSE(converter.convert(*f, nullptr, 10, 10, 40));
}

} // namespace

TEST(RequestPath, JumpDecodesOnlyWhatItsFrameNeeds)
{
    // A jump deep into a group of pictures leaves out the frames before its
    // target that nothing refers to, where the index names the frame of each
    // packet: from the packets' timestamps (MP4), or an order found by
    // decoding whose packets carry their own timestamps (transport stream).
    for (const char *file : { "clip.mp4", "plain.ts" }) {
        SCOPED_TRACE(file);
        media::Engine engine;
        engine.open(fixture(file));
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
        // The jump comes once the prefetch after open is done, so that it
        // never meets a decode still running forward from there.
        ASSERT_TRUE(engine.waitIdle(stuckMs));
        // The last frame of the last whole group of pictures, far from where
        // the engine decoded at opening.
        int64_t end = engine.frameCount() - 1;
        while (end > 0 && !engine.isStartPoint(end))
            --end;
        int64_t start = end - 1;
        while (start > 0 && !engine.isStartPoint(start))
            --start;
        const int64_t target = end - 1;
        ASSERT_GT(target - start, 10);
        media::FramePtr f = engine.waitFrame(target, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), target);
        const media::EngineStats stats = engine.stats();
        EXPECT_GE(stats.lastAnswerPictures, 1);
        EXPECT_LT(stats.lastAnswerPictures, target - start + 1);
    }
}
