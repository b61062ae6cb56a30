// SPDX-License-Identifier: GPL-3.0-or-later
// How many frames the engine shows when it plays in real time, on the sound's
// clock (a sound device that plays at real time) and on the steady clock (no
// device), and how many it drops; prints one JSON line per clock:
//   bench_playback CLIP [FROM_FRAME=0] [SECONDS=10]
// Plays from FROM_FRAME for SECONDS or to the end of the clip, with the frames
// ahead decoded first, as the player finds them after a step.
#include "clocked_sink.h"
#include "engine.h"
#include "media_error.h"
#include "wait_until.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using qdv::test::stuckMs;

struct Shown
{
    std::mutex mutex;
    std::set<int64_t> frames;
    int64_t callbacks = 0;
    bool ended = false;
};

struct Run
{
    const char *clock;
    double wallSeconds;
    int64_t first, last, shown, callbacks;
};

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Plays from `from` until `limit` seconds of clip have passed or the clip ends.
Run playOnce(const std::string &path, int64_t from, double limit, bool device)
{
    qdv::test::ClockedSink sink(1.0, device);
    Shown shown;
    media::Engine engine;
    engine.setAudioOutput(&sink);
    engine.open(path);
    if (!engine.waitIndexComplete(stuckMs) || !engine.waitFrame(from, stuckMs)
        || !engine.waitIdle(stuckMs))
        throw media::MediaError("the engine did not get ready to play");
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t) {
        std::lock_guard lock(shown.mutex);
        shown.frames.insert(f->index());
        ++shown.callbacks;
    });
    engine.setEndCallback([&] {
        std::lock_guard lock(shown.mutex);
        shown.ended = true;
    });
    const auto start = Clock::now();
    engine.play();
    const bool ended = qdv::test::waitUntil(
        [&] {
            std::lock_guard lock(shown.mutex);
            return shown.ended;
        },
        std::chrono::milliseconds(int64_t(limit * 1000)));
    const double wall = seconds(Clock::now() - start);
    engine.pause();
    std::lock_guard lock(shown.mutex);
    const int64_t last = ended ? engine.frameCount() - 1 : engine.positionFrame();
    return { device ? "sound" : "steady", wall, from, last, int64_t(shown.frames.size()),
        shown.callbacks };
}

void print(const Run &run)
{
    // The frame played from is on screen before play(): playback shows the ones after it.
    const int64_t span = run.last - run.first;
    std::printf("{\"clock\": \"%s\", \"from\": %lld, \"to\": %lld, \"frames_to_show\": %lld, "
                "\"shown\": %lld, \"dropped\": %lld, \"callbacks\": %lld, \"wall_s\": %.3f, "
                "\"shown_per_s\": %.1f}\n",
        run.clock, (long long)run.first, (long long)run.last, (long long)span, (long long)run.shown,
        (long long)(span - run.shown), (long long)run.callbacks, run.wallSeconds,
        run.wallSeconds > 0 ? double(run.shown) / run.wallSeconds : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_playback CLIP [FROM_FRAME=0] [SECONDS=10]\n");
        return 2;
    }
    const int64_t from = argc > 2 ? std::atoll(argv[2]) : 0;
    const double limit = argc > 3 ? std::atof(argv[3]) : 10.0;
    try {
        for (bool device : { true, false })
            print(playOnce(argv[1], from, limit, device));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_playback: %s\n", error.what());
        return 1;
    }
    return 0;
}
