// SPDX-License-Identifier: GPL-3.0-or-later
// qdvtool: the engine on the command line.
//   qdvtool info FILE                       one JSON object with the clip's facts
//   qdvtool grab FILE --frame N -o OUT.png  that exact frame as PNG (or --time T)
//   qdvtool frames [--json] [--hash] FILE   one line per frame: number, time, duration,
//                                           start point, picture type, packet size, checksum
//   qdvtool frames --gaps [--json] FILE     where the recording dropped or repeated frames
//   qdvtool bench FILE                      step and jump timings as JSON
//   qdvtool --help | --version | COMMAND --help
// Exit status: 0 done, 1 the file cannot be opened or the work failed, 2 wrong arguments.

#include "bench.h"
#include "command_line.h"
#include "engine.h"
#include "frame_list.h"
#include "json_text.h"
#include "media_input.h"
#include "plain_decode.h"
#include "png_writer.h"

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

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
    if (engine.fileChanged()) {
        std::cerr << "qdvtool: " << file << " changed while it was read\n";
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
    // From opening to the exact index usable here (open() returned with the
    // first picture, and the index published), in milliseconds; the engine
    // says when open() returned and when the index's own build ended.
    const double readyMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened)
              .count();
    const media::EngineStats stats = engine.stats();
    media::StreamInfo si = engine.info();
    char fps[64] = "null"; // a clip may have no rate
    if (std::isfinite(si.fps))
        std::snprintf(fps, sizeof fps, "%.6g", si.fps);
    std::cout << "{\"frames\": " << engine.frameCount()
              << ", \"duration\": " << jsonNumber(engine.duration(), 6) << ", \"fps\": " << fps
              << ", \"width\": " << si.width << ", \"height\": " << si.height
              << ", \"codec\": " << jsonString(si.codec)
              << ", \"audio\": " << (si.hasAudio ? "true" : "false")
              << ", \"index_ms\": " << jsonNumber(stats.indexBuiltMs, 1)
              << ", \"open_ms\": " << jsonNumber(stats.openMs, 1)
              << ", \"ready_ms\": " << jsonNumber(readyMs, 1);
    // A file that could not be indexed is shown as its first frame alone: say why.
    if (const std::string failure = engine.indexFailure(); !failure.empty())
        std::cout << ", \"index_failure\": " << jsonString(failure);
    std::cout << "}\n";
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
    if (engine.fileChanged()) {
        std::cerr << "qdvtool: " << file << " changed while it was read\n";
        return 1;
    }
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
    PlainDecode limit;
    try {
        limit = plainDecodeApart(file, settings.decodeThreads, options.playSeconds);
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
        openMs.count(), limit.threads, (long long)limit.frames, limit.fps(), limit.cpuSeconds);
    figures.replace(figures.size() - 1, 1, tail);
    std::cout << figures << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    av_log_set_level(AV_LOG_QUIET); // our own one-line messages only
    int status = 0;
    const std::optional<ToolRequest> request = readToolArguments(argc, argv, &status);
    if (!request)
        return status;
    switch (request->command) {
    case ToolRequest::Command::Info:
        return info(request->file);
    case ToolRequest::Command::Grab:
        return grab(request->file, request->frame, request->time, request->out);
    case ToolRequest::Command::Frames:
        return listFrames(request->list);
    case ToolRequest::Command::Bench:
        return bench(request->file, request->bench, request->cacheMib, request->threads);
    }
    return wrongArgumentsStatus;
}
