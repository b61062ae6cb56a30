// SPDX-License-Identifier: GPL-3.0-or-later
// Times FFMS2's frame-exact access to the frames given, as `qdvtool bench`
// times its jumps: the clip is indexed first (timed apart), then each frame
// is asked for once, 200 ms apart, in the order given. Prints one JSON line.
//   ffms2_jumps CLIP THREADS FRAME...
#include <ffms.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The process's page faults and CPU milliseconds (user, system) so far.
struct Usage
{
    double faults = 0, userMs = 0, systemMs = 0;
};

Usage usageNow()
{
    rusage r {};
    getrusage(RUSAGE_SELF, &r);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return { double(r.ru_minflt + r.ru_majflt), ms(r.ru_utime), ms(r.ru_stime) };
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: ffms2_jumps CLIP THREADS FRAME...\n");
        return 2;
    }
    const char *clip = argv[1];
    const int threads = std::atoi(argv[2]);
    FFMS_Init(0, 0);
    char message[1024];
    FFMS_ErrorInfo error { FFMS_ERROR_SUCCESS, FFMS_ERROR_SUCCESS, sizeof message, message };
    const auto indexStart = Clock::now();
    FFMS_Indexer *indexer = FFMS_CreateIndexer(clip, &error);
    FFMS_Index *index = indexer ? FFMS_DoIndexing2(indexer, FFMS_IEH_ABORT, &error) : nullptr;
    const int track = index ? FFMS_GetFirstTrackOfType(index, FFMS_TYPE_VIDEO, &error) : -1;
    FFMS_VideoSource *video = track >= 0
        ? FFMS_CreateVideoSource(clip, track, index, threads, FFMS_SEEK_NORMAL, &error)
        : nullptr;
    if (!video) {
        std::fprintf(stderr, "ffms2_jumps: %s\n", message);
        return 1;
    }
    const double indexMs = msSince(indexStart);
    const int frames = FFMS_GetVideoProperties(video)->NumFrames;
    std::vector<double> ms;
    const Usage before = usageNow();
    for (int i = 3; i < argc; ++i) {
        const int n = std::clamp(std::atoi(argv[i]), 0, frames - 1);
        const auto t0 = Clock::now();
        if (!FFMS_GetFrame(video, n, &error)) {
            std::fprintf(stderr, "ffms2_jumps: frame %d: %s\n", n, message);
            return 1;
        }
        ms.push_back(msSince(t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Per jump, as qdvtool counts it: each frame asked for and the pause after.
    const Usage after = usageNow();
    const double n = double(ms.size());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("{\"peer\": \"ffms2\", \"threads\": %d, \"frames\": %d, \"index_ms\": %.1f, "
                "\"jumps\": %zu, \"median_ms\": %.2f, \"max_ms\": %.2f, \"per_jump\": "
                "{\"page_faults\": %.0f, "
                "\"user_cpu_ms\": %.1f, \"system_cpu_ms\": %.1f}}\n",
        threads, frames, indexMs, sorted.size(), sorted[sorted.size() / 2], sorted.back(),
        (after.faults - before.faults) / n, (after.userMs - before.userMs) / n,
        (after.systemMs - before.systemMs) / n);
    FFMS_DestroyVideoSource(video);
    FFMS_DestroyIndex(index);
    return 0;
}
