// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench.h"

#include "plain_decode.h"

#include "picture_meter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// An answer quicker than this came from the cache: it decoded nothing, so it
// has no ratio to the decoder's pace.
constexpr double cachedAnswerMs = 1.0;

struct Figures
{
    double median = 0, p99 = 0, max = 0;
    int wrong = 0; // answers that were not the frame asked for
};

Figures summarise(std::vector<double> ms, int wrong)
{
    Figures f;
    f.wrong = wrong;
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    f.max = ms.back();
    return f;
}

// One request through the request path, timed until its frame is ready to show.
double timedStep(media::Engine &engine, int64_t n, int *wrong)
{
    auto t0 = Clock::now();
    media::FramePtr frame = engine.waitFrame(n, 20000);
    std::chrono::duration<double, std::milli> took = Clock::now() - t0;
    if (!frame || frame->index() != n)
        ++*wrong;
    return took.count();
}

// Frames a jump to n has to decode at least: from the start point before n
// (a keyframe or recovery point of the index) up to n itself.
int64_t framesFromStart(const media::Engine &engine, int64_t n)
{
    int64_t start = n;
    while (start > 0 && !engine.isStartPoint(start))
        --start;
    return n - start + 1;
}

std::string json(const char *name, const Figures &f)
{
    char buf[200];
    std::snprintf(buf, sizeof buf,
        "\"%s\": {\"median_ms\": %.2f, \"p99_ms\": %.2f, \"max_ms\": %.2f, \"wrong\": %d}", name,
        f.median, f.p99, f.max, f.wrong);
    return buf;
}

// The jumps' figures, with the frames each had to decode (from its start
// point), the pictures the decoder gave for those that decoded, the runs
// decoded a second time for damage the decoder reported, and its time as a
// multiple of the decoder decoding those frames at its own pace.
std::string jumpJson(const Figures &ms, const Figures &frames, const Figures &pictures,
    int64_t runsRedone, const Figures &toDecoder)
{
    std::string out = json("random", ms);
    char buf[280];
    std::snprintf(buf, sizeof buf,
        ", \"frames_from_start_median\": %.0f, \"pictures_decoded_median\": %.0f, "
        "\"pictures_decoded_p99\": %.0f, \"runs_redone\": %lld, "
        "\"to_decoder_median\": %.2f, \"to_decoder_p99\": %.2f}",
        frames.median, pictures.median, pictures.p99, (long long)runsRedone, toDecoder.median,
        toDecoder.p99);
    out.replace(out.size() - 1, 1, buf);
    return out;
}

// What the process cost the system: page faults and CPU time.
struct Usage
{
    int64_t minorFaults = 0, majorFaults = 0;
    double userSeconds = 0, systemSeconds = 0;

    Usage operator-(const Usage &o) const
    {
        return { minorFaults - o.minorFaults, majorFaults - o.majorFaults,
            userSeconds - o.userSeconds, systemSeconds - o.systemSeconds };
    }
};

Usage usageNow()
{
    rusage r {};
    getrusage(RUSAGE_SELF, &r);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return { int64_t(r.ru_minflt), int64_t(r.ru_majflt), seconds(r.ru_utime), seconds(r.ru_stime) };
}

// The jumps' cost to the system, per jump: the work each jump and its
// prefetch (until the next jump) made, fresh pages mapped included.
std::string perJumpJson(const Usage &u, int jumps)
{
    const double n = std::max(1, jumps);
    char buf[200];
    std::snprintf(buf, sizeof buf,
        "{\"page_faults\": %.0f, \"user_cpu_ms\": %.1f, \"system_cpu_ms\": %.1f}",
        double(u.minorFaults + u.majorFaults) / n, u.userSeconds * 1e3 / n,
        u.systemSeconds * 1e3 / n);
    return buf;
}

} // namespace

std::string runBench(media::Engine &engine, const BenchOptions &options)
{
    const int64_t count = engine.frameCount();
    const auto pace = std::chrono::milliseconds(options.paceMs);
    auto walk = [&](int64_t from, int step, int steps) {
        std::vector<double> ms;
        int wrong = 0;
        engine.waitFrame(from, 20000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // settle, as after a jump
        int64_t n = from;
        for (int i = 0; i < steps; ++i) {
            n = std::clamp<int64_t>(n + step, 0, count - 1);
            ms.push_back(timedStep(engine, n, &wrong));
            std::this_thread::sleep_for(pace);
        }
        return summarise(ms, wrong);
    };
    // Start in the middle of the clip, away from keyframes, where steps cost most.
    const int64_t middle = count / 2 + 37;
    Figures forward = walk(std::max<int64_t>(0, middle - options.steps / 2), 1, options.steps);
    Figures backward = walk(std::min(count - 1, middle + options.steps / 2), -1, options.steps);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int64_t> anywhere(0, count - 1);
    std::vector<double> jumps, jumpFrames, jumpRatios, jumpPictures;
    int wrong = 0;
    const int64_t redoneBefore = engine.stats().runsRedoneExactly;
    const Usage beforeJumps = usageNow();
    for (int i = 0; i < options.jumps; ++i) {
        int64_t to = anywhere(random);
        const int64_t decodedBefore = engine.stats().answeredByDecoding;
        jumps.push_back(timedStep(engine, to, &wrong));
        const media::EngineStats stats = engine.stats();
        if (stats.answeredByDecoding > decodedBefore)
            jumpPictures.push_back(double(stats.lastAnswerPictures));
        const int64_t frames = framesFromStart(engine, to);
        jumpFrames.push_back(double(frames));
        if (options.decoderFps > 0 && jumps.back() > cachedAnswerMs)
            jumpRatios.push_back(jumps.back() / (1000.0 * double(frames) / options.decoderFps));
        if (std::getenv("QDV_BENCH_TRACE"))
            std::fprintf(stderr, "jump %lld (%lld frames from its start) %.1f ms\n", (long long)to,
                (long long)frames, jumps.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the user reads the frame
    }
    const Usage jumpsUsage = usageNow() - beforeJumps;
    const int64_t runsRedone = engine.stats().runsRedoneExactly - redoneBefore;
    Figures randomJumps = summarise(jumps, wrong);
    Figures fromStart = summarise(jumpFrames, 0);
    Figures toDecoder = summarise(jumpRatios, 0);
    Figures pictures = summarise(jumpPictures, 0);

    // Playback: frames shown against the frames that fell due meanwhile.
    std::atomic<int64_t> shown { 0 }, lastShown { -1 };
    std::atomic<uint64_t> playSerial { 0 };
    engine.setFrameCallback([&](const media::FramePtr &f, uint64_t serial) {
        if (serial == playSerial) {
            ++shown;
            lastShown = f->index();
        }
    });
    engine.waitFrame(0, 20000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpuBeforePlay = processCpuSeconds();
    const media::EngineStats beforePlay = engine.stats();
    playSerial = engine.play();
    std::this_thread::sleep_for(std::chrono::seconds(options.playSeconds));
    engine.pause();
    const double playCpu = processCpuSeconds() - cpuBeforePlay;
    const media::EngineStats afterPlay = engine.stats();
    // Pictures the decoder gave while playing against the frames shown: the
    // difference is decoding thrown away (or left in the cache ahead).
    const int64_t playPictures = afterPlay.playPictures - beforePlay.playPictures;
    const int64_t playShown = afterPlay.playShown - beforePlay.playShown;
    engine.setFrameCallback(nullptr);
    const int64_t due = lastShown; // frames 1..lastShown fell due while playing

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::ostringstream out;
    out << "{" << json("forward", forward) << ", " << json("backward", backward) << ", "
        << jumpJson(randomJumps, fromStart, pictures, runsRedone, toDecoder)
        << ", \"per_jump\": " << perJumpJson(jumpsUsage, options.jumps)
        << ", \"play\": {\"seconds\": " << options.playSeconds << ", \"shown\": " << shown
        << ", \"dropped\": " << std::max<int64_t>(0, due - shown) << ", \"cpu_s\": " << playCpu
        << ", \"pictures_decoded\": " << playPictures
        << ", \"decoded_not_shown\": " << std::max<int64_t>(0, playPictures - playShown)
        << "}, \"peak_rss_mib\": " << usage.ru_maxrss / 1024
        << ", \"pictures_peak_mib\": " << (media::picturesAlive().peak >> 20)
        << ", \"cache_budget_mib\": " << (engine.cacheBudget() >> 20) << ", \"frames\": " << count
        << ", \"pace_ms\": " << options.paceMs << "}";
    return out.str();
}
