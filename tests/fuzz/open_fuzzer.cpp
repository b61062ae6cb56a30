// libFuzzer target: the input is a movie file. The engine opens it as a file,
// reads its facts, shows the first, the last and a middle frame, and plays
// for a moment; ASan and UBSan report what goes wrong in the engine's code.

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
constexpr int fuzzThreads = 2;
// Bounds on every wait: a frame that takes longer is a hang for the fuzzer
// to report through its own timeout, not a reason to wait forever.
constexpr int frameWaitMs = 5000;
constexpr int indexWaitMs = 10000;
constexpr useconds_t playMicroseconds = 20000;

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
    engine.waitIndexComplete(indexWaitMs);
    const int64_t count = engine.frameCount();
    for (int64_t n : { int64_t(0), count - 1, count / 2 }) {
        if (media::FramePtr f = engine.waitFrame(n, frameWaitMs)) {
            (void)f->bytes();
            (void)engine.frameTime(f->index());
        }
    }
    (void)engine.frameAtTime(engine.duration() / 2);
    engine.play();
    usleep(playMicroseconds);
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
    settings.decodeThreads = fuzzThreads;
    engine.setSettings(settings);
    try {
        engine.open(path);
        exercise(engine);
    } catch (const media::MediaError &) {
        // A refusal is a fine answer to a hostile file.
    }
    return 0;
}
