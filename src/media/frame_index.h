#pragma once

// The exact frame index: every frame of the sequence that a sequential decode
// of the file presents, with its presentation timestamp and the byte position
// of the packet that carried it, and the points where decoding can start.
// Built once in the background; immutable once published.

#include "media_input.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace media {

// A place where decoding can start: a keyframe packet (or the start of the file).
struct StartPoint
{
    int64_t pos = -1; // byte position of the keyframe packet
    int64_t dts = AV_NOPTS_VALUE;
    int64_t pts = AV_NOPTS_VALUE;
    int64_t anchor = 0; // first frame (in presentation order) exact when starting here
    bool fileStart = false; // start from the head of the file
};

class FrameIndex
{
public:
    AVRational timeBase { 1, 1 };
    std::vector<int64_t> ts; // presentation timestamp of each frame, strictly increasing
    std::vector<int64_t> pos; // byte position of its packet, -1 when unknown
    std::vector<StartPoint> starts; // sorted by anchor, first anchor 0
    int64_t lastDuration = 0; // duration of the last frame, in timeBase
    bool byteSeek = false; // seek by byte position (program and transport streams)
    bool decoded = false; // built by decoding (timestamps alone could not order it)
    bool provisional = false; // a near order from timestamps, until the exact one is done

    int64_t count() const { return int64_t(ts.size()); }
    double timeOf(int64_t n) const;
    double duration() const;
    int64_t frameAt(double seconds) const;
    const StartPoint &startFor(int64_t n) const;
    // The frame a decoded picture is, from its packet position or its
    // timestamp; -1 when neither identifies it.
    int64_t identify(int64_t packetPos, int64_t timestamp) const;

    void buildLookups(const std::vector<bool> &tsReliable);

private:
    std::unordered_map<int64_t, int64_t> m_byPos; // only positions of exactly one frame
    std::unordered_map<int64_t, int64_t> m_byTs;
};

using IndexPtr = std::shared_ptr<const FrameIndex>;

// Scans (and if needed decodes) the whole video stream of `path`. Runs on
// the index thread; throws MediaError, stops early when interrupted. When
// the exact order needs a decoding pass, `provisional` first receives a near
// index from the packets' timestamps to work with meanwhile.
IndexPtr buildFrameIndex(const std::string &path, Interrupter *interrupter, int threads,
    const std::function<void(IndexPtr)> &provisional = {});

} // namespace media
