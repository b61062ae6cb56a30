// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the input is a movie file. The engine opens it as a file,
// reads its facts, shows the first, the last and a middle frame, and starts
// and pauses playback; ASan and UBSan report what goes wrong in the
// engine's code.

#include "engine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Small enough that many runs fit in the fuzzer's memory limit, large enough
// that frames are kept and served from the cache.
constexpr int64_t fuzzCacheBytes = int64_t(32) << 20;
// One decoder thread, and with it one for the index's decoding pass: each
// thread an engine starts costs more under the sanitizers than a small
// input's whole decode (1 thread: 43 inputs a second on one busy core, 2
// threads: 32). One input in `framedEvery` decodes on frame threads
// instead, so that their paths (the reader's and the index's) are fuzzed
// too; the input's size picks it, so a finding replays the same way.
constexpr int fuzzThreads = 1;
constexpr int framedThreads = 2;
constexpr size_t framedEvery = 4;
// Every wait ends as soon as the engine has done this input's work (the
// index built, a request answered or refused): the bound only keeps a hang
// from lasting for ever, and the fuzzer's own -timeout, shorter than it,
// reports the hang.
constexpr int waitBoundMs = 120000;

// One file per fuzzing process, rewritten for each input.
std::string inputPath()
{
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/qdv-fuzz-" + std::to_string(getpid());
}

bool writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

void exercise(media::Engine &engine)
{
    media::StreamInfo info = engine.info();
    (void)info;
    engine.waitIndexComplete(waitBoundMs);
    const int64_t count = engine.frameCount();
    for (int64_t n : { int64_t(0), count - 1, count / 2 }) {
        if (media::FramePtr f = engine.waitFrame(n, waitBoundMs)) {
            (void)f->bytes();
            (void)engine.frameTime(f->index());
        }
    }
    (void)engine.frameAtTime(engine.duration() / 2);
    // Playback starts and is paused at once: its pace is the clip's, not
    // the input's work.
    engine.play();
    engine.pause();
    (void)engine.position();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = inputPath();
    if (!writeFile(path, data, size))
        return 0;
    media::Engine engine;
    media::EngineSettings settings;
    settings.cacheBytes = fuzzCacheBytes;
    settings.decodeThreads = size % framedEvery == 0 ? framedThreads : fuzzThreads;
    engine.setSettings(settings);
    try {
        engine.open(path);
        exercise(engine);
    } catch (const media::MediaError &) {
        // A refusal is a fine answer to a hostile file.
    }
    return 0;
}
