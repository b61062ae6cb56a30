// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exact frame index: every frame of the sequence that a sequential decode
// of the file presents, with its presentation timestamp and the byte position
// of the packet that carried it, and the points where decoding can start.
// Built once in the background; immutable once published.

#include "engine_tuning.h"
#include "media_input.h"
#include "unique_keys.h"

#include <functional>
#include <memory>
#include <string>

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

// Immutable once built (by FrameIndexBuilder, which also builds its lookups).
class FrameIndex
{
public:
    int64_t count() const { return int64_t(m_ts.size()); }
    double timeOf(int64_t n) const;
    double duration() const;
    int64_t frameAt(double seconds) const;
    const StartPoint &startFor(int64_t n) const;
    // The frame a decoded picture is, from its packet position or its
    // timestamp; -1 when neither identifies it.
    int64_t identify(int64_t packetPos, int64_t timestamp) const;

    AVRational timeBase() const { return m_timeBase; }
    int64_t timestamp(int64_t n) const { return m_ts[size_t(n)]; } // 0 <= n < count()
    int64_t packetPos(int64_t n) const { return m_pos[size_t(n)]; } // -1 when unknown
    int64_t lastDuration() const { return m_lastDuration; }
    const std::vector<StartPoint> &starts() const { return m_starts; }
    bool byteSeek() const
    {
        return m_byteSeek;
    } // seek by byte position (program and transport streams)
    bool decoded() const
    {
        return m_decoded;
    } // built by decoding (timestamps alone could not order it)
    bool provisional() const
    {
        return m_provisional;
    } // a near order from timestamps, until the exact one is done
    // A packet's position or timestamp names the frame it carries, before
    // decoding it: not so for an order found by decoding or a provisional one.
    bool packetsIdentifyFrames() const { return !m_decoded && !m_provisional; }
    // Damage was seen while indexing (a broken packet, a picture the decoder
    // flagged): decode exactly (see VideoReader).
    bool damaged() const { return m_damaged; }
    // Ordered without decoding pictures whose damage their headers cannot
    // show (MPEG-4 Part 2 has no slice structure to check): decode exactly
    // too, so that a damaged picture shows one way however it is reached.
    bool damageUnchecked() const { return m_damageUnchecked; }

private:
    friend class FrameIndexBuilder;

    AVRational m_timeBase { 1, 1 };
    std::vector<int64_t> m_ts; // presentation timestamp of each frame, strictly increasing
    std::vector<int64_t> m_pos; // byte position of its packet, -1 when unknown
    std::vector<StartPoint> m_starts; // sorted by anchor, first anchor 0, one per anchor
    int64_t m_lastDuration = 0; // duration of the last frame, in m_timeBase
    bool m_byteSeek = false;
    bool m_decoded = false;
    bool m_provisional = false;
    bool m_damaged = false;
    bool m_damageUnchecked = false;
    UniqueKeys m_byPos; // only positions of exactly one frame
    UniqueKeys m_byTs; // only timestamps of exactly one frame
};

// Collects the frames (in presentation order) and start points of an index;
// build() orders the start points and builds the lookups.
class FrameIndexBuilder
{
public:
    explicit FrameIndexBuilder(AVRational timeBase);

    void setByteSeek(bool byteSeek) { m_index->m_byteSeek = byteSeek; }
    void setDecoded() { m_index->m_decoded = true; }
    void setProvisional() { m_index->m_provisional = true; }
    void setDamaged() { m_index->m_damaged = true; }
    void setDamageUnchecked() { m_index->m_damageUnchecked = true; }
    void setLastDuration(int64_t duration) { m_index->m_lastDuration = duration; }
    // The next frame: its timestamp, its packet's byte position (-1 when
    // unknown), and whether that timestamp identifies it when decoded.
    void addFrame(int64_t ts, int64_t pos, bool tsIdentifies = true);
    // A start point; of several with one anchor the last added is kept.
    void addStart(const StartPoint &start) { m_index->m_starts.push_back(start); }
    // Where decoding starts when no start point has anchor 0.
    void setHead(const StartPoint &head) { m_head = head; }

    // Numbers the frames by their order in `timeBase` (frame n at n, each
    // lasting 1), for a timeline that makes no sense: their timestamps then
    // identify nothing.
    void renumberByOrder(AVRational timeBase);

    int64_t count() const { return m_index->count(); }
    int64_t lastDuration() const { return m_index->m_lastDuration; }
    const std::vector<int64_t> &timestamps() const { return m_index->m_ts; }
    const std::vector<int64_t> &positions() const { return m_index->m_pos; }
    const std::vector<StartPoint> &starts() const { return m_index->m_starts; }

    // The finished index; the builder is empty afterwards.
    std::shared_ptr<const FrameIndex> build();

private:
    void orderStarts();
    void buildLookups();

    std::shared_ptr<FrameIndex> m_index;
    std::vector<bool> m_tsIdentifies;
    StartPoint m_head { -1, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0, true };
};

using IndexPtr = std::shared_ptr<const FrameIndex>;

// The index of this container is built by decoding (its packets' timestamps
// cannot be trusted with presentation order); others may still need it where
// their timestamps turn out unusable.
bool indexNeedsDecoding(const AVFormatContext *fmt);

// What building an index cost in decoding.
struct IndexStats
{
    int64_t decodedFrames = 0; // frames decoded to order or check the index
    bool wholeStreamDecoded = false; // the packets could not prove the order
};

// How an index that decoding orders is found: from the packets where they
// prove the order (decoding only to check them), or always by decoding the
// whole stream (the reference the fast way must equal).
enum class DecodingPass { AsNeeded, WholeStream };

// Scans the whole video stream of `path` and orders its frames. Runs on the
// index thread; throws MediaError, stops early when interrupted. Where the
// packets' timestamps cannot be trusted with presentation order, the order a
// sequential decode gives is found from the packets' picture headers and
// checked by decoding the head and the tail of the file, or, where even
// that cannot prove it, by decoding the whole stream; `provisional` first
// receives a near index from the packets' timestamps to work with
// meanwhile. Decoding uses `threads` frame threads. The packets are read
// without the stream probe where the header describes the video stream
// (`probe`). The scan keeps the head's packets up to `keptHeadBytes` of
// data for the check of the head, which reads the rest again.
IndexPtr buildFrameIndex(const MovieFilePtr &file, Interrupter *interrupter, int threads,
    const std::function<void(IndexPtr)> &provisional = {}, IndexStats *stats = nullptr,
    DecodingPass pass = DecodingPass::AsNeeded, StreamProbe probe = StreamProbe::WhereHeaderLacks,
    int64_t keptHeadBytes = tuning::keptHeadBytes);
// The same with the decoding threads asked for when a decoding pass first
// needs them (the engine plans them while the packets are being scanned).
IndexPtr buildFrameIndex(const MovieFilePtr &file, Interrupter *interrupter,
    const std::function<int()> &threads, const std::function<void(IndexPtr)> &provisional = {},
    IndexStats *stats = nullptr, DecodingPass pass = DecodingPass::AsNeeded,
    StreamProbe probe = StreamProbe::WhereHeaderLacks,
    int64_t keptHeadBytes = tuning::keptHeadBytes);

} // namespace media
