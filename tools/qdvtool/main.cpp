// qdvtool: the engine on the command line.
//   qdvtool info FILE                       one JSON object with the clip's facts
//   qdvtool grab FILE --frame N -o OUT.png  that exact frame as PNG (or --time T)
//   qdvtool frames [--json] [--hash] FILE   one line per frame: number, time, duration,
//                                           start point, picture type, packet size, checksum
//   qdvtool frames --gaps [--json] FILE     where the recording dropped or repeated frames
//   qdvtool bench FILE                      step and jump timings as JSON
// Exit status: 0 done, 1 the file cannot be opened or the work failed, 2 wrong arguments.

#include "bench.h"
#include "engine.h"
#include "frame_list.h"
#include "media_input.h"
#include "plain_decode.h"
#include "png_writer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char *const usageLine
    = "usage: qdvtool info FILE | qdvtool grab FILE (--frame N | --time T) -o "
      "OUT.png | qdvtool frames [--json] [--hash] [--gaps] FILE | qdvtool bench FILE [--steps N] "
      "[--jumps N] [--pace MS] "
      "[--cache MIB] [--threads N] [--play SECONDS]";

int usage()
{
    std::cerr << usageLine << "\n";
    return 2;
}

std::optional<long long> parseInt(const std::string &s)
{
    if (s.empty())
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || *end)
        return std::nullopt;
    return v;
}

std::optional<double> parseDouble(const std::string &s)
{
    if (s.empty())
        return std::nullopt;
    errno = 0;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (errno || *end || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

// Opens FILE and waits for its exact index; reports a refusal as the tool must.
bool openClip(media::Engine &engine, const std::string &file)
{
    try {
        engine.open(file);
    } catch (const std::exception &e) {
        std::cerr << "qdvtool: cannot open " << file << ": " << e.what() << "\n";
        return false;
    }
    if (!engine.waitIndexComplete(30 * 60 * 1000)) {
        std::cerr << "qdvtool: cannot open " << file << ": indexing did not finish\n";
        return false;
    }
    return true;
}

int info(const std::string &file)
{
    media::Engine engine;
    const auto opened = std::chrono::steady_clock::now();
    if (!openClip(engine, file))
        return 1;
    // From opening to the exact index, in milliseconds.
    const long long indexMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - opened)
                                  .count();
    media::StreamInfo si = engine.info();
    char duration[64], fps[64];
    std::snprintf(duration, sizeof duration, "%.6f", engine.duration());
    std::snprintf(fps, sizeof fps, "%.6g", si.fps);
    std::cout << "{\"frames\": " << engine.frameCount() << ", \"duration\": " << duration
              << ", \"fps\": " << fps << ", \"width\": " << si.width
              << ", \"height\": " << si.height << ", \"codec\": " << jsonString(si.codec)
              << ", \"audio\": " << (si.hasAudio ? "true" : "false")
              << ", \"index_ms\": " << indexMs << "}\n";
    return 0;
}

int grab(const std::string &file, std::optional<long long> frame, std::optional<double> time,
    const std::string &out)
{
    media::Engine engine;
    media::EngineSettings settings;
    settings.cacheBytes = 64 << 20;
    engine.setSettings(settings);
    if (!openClip(engine, file))
        return 1;
    int64_t n;
    if (frame) {
        if (*frame < 0 || *frame >= engine.frameCount()) {
            std::cerr << "qdvtool: frame " << *frame << " is outside the clip (0.."
                      << engine.frameCount() - 1 << ")\n";
            return 1;
        }
        n = *frame;
    } else {
        n = engine.frameAtTime(*time);
    }
    media::FramePtr picture = engine.waitFrame(n, 60000);
    if (!picture || picture->index() != n) {
        std::cerr << "qdvtool: cannot decode frame " << n << " of " << file << "\n";
        return 1;
    }
    try {
        writePng(*picture, out);
    } catch (const std::exception &e) {
        std::cerr << "qdvtool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int bench(const std::string &file, const BenchOptions &options, std::optional<long long> cacheMib,
    std::optional<long long> threads)
{
    media::Engine engine;
    media::EngineSettings settings;
    if (cacheMib)
        settings.cacheBytes = int64_t(*cacheMib) << 20;
    if (threads)
        settings.decodeThreads = int(*threads);
    engine.setSettings(settings);
    // The decoder's own pace on the frames playback shows, with the same
    // threads; apart, and before the engine starts its threads.
    const int threadCount
        = settings.decodeThreads > 0 ? settings.decodeThreads : media::defaultDecodeThreads();
    PlainDecode limit;
    try {
        limit = plainDecodeApart(file, threadCount, options.playSeconds);
    } catch (const std::exception &e) {
        std::cerr << "qdvtool: cannot decode " << file << ": " << e.what() << "\n";
        return 1;
    }
    // Open to first frame shown: open() returns with frame 0 decoded.
    auto t0 = std::chrono::steady_clock::now();
    try {
        engine.open(file);
    } catch (const std::exception &e) {
        std::cerr << "qdvtool: cannot open " << file << ": " << e.what() << "\n";
        return 1;
    }
    std::chrono::duration<double, std::milli> openMs = std::chrono::steady_clock::now() - t0;
    if (!engine.currentFrame() || !engine.waitIndexComplete(30 * 60 * 1000)) {
        std::cerr << "qdvtool: cannot open " << file << ": indexing did not finish\n";
        return 1;
    }
    BenchOptions withLimit = options;
    withLimit.decoderFps = limit.fps();
    std::string figures = runBench(engine, withLimit);
    char tail[256];
    std::snprintf(tail, sizeof tail,
        ", \"open_ms\": %.1f, \"decoder\": {\"threads\": %d, \"frames\": %lld, \"fps\": %.1f, "
        "\"cpu_s\": %.2f}}",
        openMs.count(), threadCount, (long long)limit.frames, limit.fps(), limit.cpuSeconds);
    figures.replace(figures.size() - 1, 1, tail);
    std::cout << figures << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    av_log_set_level(AV_LOG_QUIET); // our own one-line messages only
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return usage();
    const std::string command = args[0], file = args[1];
    if (command == "frames") {
        FrameListOptions list;
        return parseFrameListArgs(args, &list) ? listFrames(list) : usage();
    }
    std::optional<long long> frame, cacheMib, threads;
    std::optional<double> time;
    std::string out;
    BenchOptions options;
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (i + 1 >= args.size())
            return usage();
        const std::string &v = args[++i];
        if (command == "grab" && a == "--frame" && (frame = parseInt(v)))
            continue;
        if (command == "grab" && a == "--time" && (time = parseDouble(v)))
            continue;
        if (command == "grab" && a == "-o" && !v.empty()) {
            out = v;
            continue;
        }
        auto positive = parseInt(v);
        if (command == "bench" && positive && *positive > 0 && *positive < 1000000) {
            if (a == "--steps") {
                options.steps = int(*positive);
                continue;
            }
            if (a == "--jumps") {
                options.jumps = int(*positive);
                continue;
            }
            if (a == "--pace") {
                options.paceMs = int(*positive);
                continue;
            }
            if (a == "--cache") {
                cacheMib = positive;
                continue;
            }
            if (a == "--play") {
                options.playSeconds = int(*positive);
                continue;
            }
            if (a == "--threads") {
                threads = positive;
                continue;
            }
        }
        return usage();
    }
    if (command == "info" && args.size() == 2)
        return info(file);
    if (command == "grab" && !out.empty() && (frame.has_value() != time.has_value()))
        return grab(file, frame, time, out);
    if (command == "bench")
        return bench(file, options, cacheMib, threads);
    return usage();
}
