// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_list.h"

#include "engine.h"
#include "frame_gaps.h"
#include "json_text.h"
#include "picture_hash.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace {

// How long one frame request may take before the walk gives up on the file.
constexpr int frameTimeoutMs = 60000;

// One line of the listing, filled by readRows and written by printRows. hash stays empty unless
// checksums were asked for, and then its column is not printed either.
struct FrameRow
{
    int64_t number = 0;
    double time = 0, duration = 0;
    bool start = false;
    char type = '?';
    int size = -1; // bytes of the packet the picture came from; -1 unknown
    std::string hash;
};

// Six decimals without an exponent, so 1.0 / 30 becomes 0.033333 and rows keep one format.
// snprintf cuts off text that does not fit the buffer.
std::string fixed(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// Walks every frame through the engine, as the controller would show it.
bool readRows(media::Engine &engine, bool hash, std::vector<FrameRow> *rows)
{
    // The count is read once, so the caller must have waited for the index to be complete;
    // listFrames does so before calling.
    const int64_t count = engine.frameCount();
    for (int64_t n = 0; n < count; ++n) {
        media::FramePtr frame = engine.waitFrame(n, frameTimeoutMs);
        // Asked before the frame is looked at, so a file altered during the walk is reported as
        // changed even if the request failed too, and a frame obtained after the change gets no
        // row.
        if (engine.fileChanged()) {
            std::cerr << "qdvtool: " << engine.path() << " changed while it was read\n";
            return false;
        }
        // A frame with another index is refused like a missing one; otherwise the row would pair
        // number n with the type, size and hash of a different picture.
        if (!frame || frame->index() != n) {
            std::cerr << "qdvtool: cannot decode frame " << n << " of " << engine.path() << "\n";
            return false;
        }
        FrameRow row;
        row.number = n;
        row.time = engine.frameTime(n);
        // A frame lasts until the next one starts, and the last until the clip's end. With times 0
        // and 0.04 and a clip of 0.08 seconds, both rows get 0.04.
        row.duration = (n + 1 < count ? engine.frameTime(n + 1) : engine.duration()) - row.time;
        row.start = engine.isStartPoint(n);
        row.type = av_get_picture_type_char(frame->avFrame()->pict_type);
        row.size = frame->avFrame()->pkt_size;
        if (hash)
            row.hash = pictureHash(*frame);
        rows->push_back(std::move(row));
    }
    return true;
}

void printRows(const std::vector<FrameRow> &rows, const FrameListOptions &options)
{
    if (!options.json) {
        std::cout << "frame,time,duration,start,type,size" << (options.hash ? ",hash" : "") << "\n";
        for (const FrameRow &r : rows) {
            std::cout << r.number << "," << fixed(r.time) << "," << fixed(r.duration) << ","
                      << (r.start ? 1 : 0) << "," << r.type << "," << r.size;
            if (options.hash)
                std::cout << "," << r.hash;
            std::cout << "\n";
        }
        return;
    }
    std::cout << "[\n";
    // Counts by index because JSON allows no comma after the last element. An empty list still
    // prints both brackets and stays valid.
    for (size_t i = 0; i < rows.size(); ++i) {
        const FrameRow &r = rows[i];
        std::cout << "{\"frame\": " << r.number << ", \"time\": " << jsonNumber(r.time, 6)
                  << ", \"duration\": " << jsonNumber(r.duration, 6)
                  << ", \"start\": " << (r.start ? "true" : "false") << ", \"type\": \"" << r.type
                  << "\", \"size\": " << r.size;
        if (options.hash)
            std::cout << ", \"hash\": \"" << r.hash << "\"";
        std::cout << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    std::cout << "]\n";
}

// With no gaps the output is still the header line or an empty array.
void printGaps(const std::vector<media::Gap> &gaps, bool json)
{
    if (!json) {
        std::cout << "kind,from,to,time,seconds,frames\n";
        for (const media::Gap &g : gaps) {
            std::cout << media::gapKindName(g.kind) << "," << g.from << "," << g.to << ","
                      << fixed(g.time) << "," << fixed(g.seconds) << "," << g.frames << "\n";
        }
        return;
    }
    std::cout << "[\n";
    for (size_t i = 0; i < gaps.size(); ++i) {
        const media::Gap &g = gaps[i];
        std::cout << "{\"kind\": \"" << media::gapKindName(g.kind) << "\", \"from\": " << g.from
                  << ", \"to\": " << g.to << ", \"time\": " << jsonNumber(g.time, 6)
                  << ", \"seconds\": " << jsonNumber(g.seconds, 6) << ", \"frames\": " << g.frames
                  << "}" << (i + 1 < gaps.size() ? "," : "") << "\n";
    }
    std::cout << "]\n";
}

} // namespace

// The result is 0 after a complete listing and 1 after a failure whose reason went to stderr. The
// order matters: open, wait for the index, check for a change, and only then use frame counts and
// times.
int listFrames(const FrameListOptions &options)
{
    media::Engine engine;
    media::EngineSettings settings;
    // The setting is in bytes: 64 << 20 is 67108864, or 64 MiB.
    settings.cacheBytes = 64 << 20; // a forward walk keeps little
    engine.setSettings(settings);
    try {
        engine.open(options.file);
    } catch (const std::exception &e) {
        std::cerr << "qdvtool: cannot open " << options.file << ": " << e.what() << "\n";
        return 1;
    }
    // The limit is in milliseconds: 30 * 60 * 1000 is 1800000, half an hour.
    if (!engine.waitIndexComplete(30 * 60 * 1000)) {
        std::cerr << "qdvtool: cannot open " << options.file << ": indexing did not finish\n";
        return 1;
    }
    if (engine.fileChanged()) {
        std::cerr << "qdvtool: " << options.file << " changed while it was read\n";
        return 1;
    }
    // This branch returns before any rows are read, so the hash option has no effect together with
    // gaps, while json still chooses the format.
    if (options.gaps) {
        // Repeats are judged by comparing each picture with the one before.
        std::vector<media::Gap> gaps;
        media::FrameSource source;
        source.count = engine.frameCount();
        // Both callbacks hold the local engine by reference, so source must not be used after this
        // function returns.
        source.timeOf = [&](int64_t n) { return engine.frameTime(n); };
        source.frameAt = [&](int64_t n) { return engine.waitFrame(n, frameTimeoutMs); };
        if (!media::scanGaps(source, &gaps)) {
            // scanGaps reports only that it failed; asking the engine tells a changed file from
            // one that cannot be decoded.
            if (engine.fileChanged())
                std::cerr << "qdvtool: " << options.file << " changed while it was read\n";
            else
                std::cerr << "qdvtool: cannot decode every frame of " << options.file << "\n";
            return 1;
        }
        printGaps(gaps, options.json);
        return 0;
    }
    // All rows are gathered before the first is printed, so a failure midway leaves stdout empty
    // instead of holding half a list. Memory therefore grows with the number of frames.
    std::vector<FrameRow> rows;
    if (!readRows(engine, options.hash, &rows))
        return 1;
    printRows(rows, options);
    return 0;
}
