// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A video decoder that can be placed at any start point of the index and
// then yields exactly numbered frames in presentation order. Used by one
// thread at a time (the video thread).

#include "damage_filter.h"
#include "decoder_errors.h"
#include "frame_index.h"
#include "learned_starts.h"

#include <atomic>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_set>

namespace media {

// A picture out of the decoder and the number of the frame it shows.
struct DecodedPicture
{
    AvFramePtr frame;
    int64_t number = -1;
};

class VideoReader
{
public:
    // `threadsFor` chooses the decoder's frame threads from the container and
    // the video stream, once they are probed.
    using ThreadChooser = std::function<int(const AVFormatContext &, const AVStream &)>;
    VideoReader(
        const MovieFilePtr &file, const ThreadChooser &threadsFor, Interrupter *interrupter);

    AVFormatContext *format() const { return m_fmt.get(); }
    // The demuxer and its stream may be replaced by seek(): for the thread
    // that uses the reader only.
    const AVStream *stream() const { return m_fmt->streams[m_stream]; }
    AVRational timeBase() const { return m_timeBase; } // for any thread
    AVCodecContext *codec() const { return m_dec.get(); }
    int streamIndex() const { return m_stream; }

    // Decodes the first frame the file shows (frame 0), before any index exists.
    AvFramePtr firstFrame();

    // The start point to decode from for frame n, as far as seeks have shown
    // where each one gives its first clean frame (its anchor then).
    StartPoint startFor(int64_t n) const { return m_learned.startFor(*m_index, n); }
    // The stream ended before the last seek's start point gave a picture (an
    // intra refresh that completes only after the end of the clip): decoding
    // never starts there again, startFor() gives the one before.
    void forbidLastStart() { m_learned.forbid(m_start); }
    // Places the decoder at `start` (from startFor()); the next frames out
    // are start.anchor, start.anchor + 1, ...
    void seek(const StartPoint &start);
    // The next frame in presentation order and its number, or nothing at the
    // end of the stream. Frames before the start point's anchor are skipped.
    // Every slot of the index gets a picture; damaged ones show the last
    // clean picture before them (DamageFilter).
    std::optional<DecodedPicture> next();
    // Number of the last frame next() returned (-1 right after seek()).
    int64_t last() const { return m_last; }
    bool atEnd() const { return m_eof && m_drained; }
    // A new index numbers frames afresh: the next request seeks.
    void setIndex(IndexPtr index);
    const IndexPtr &index() const { return m_index; }
    // Frames numbered below n that no other frame refers to are not decoded
    // at all (they would not be kept): a jump deep into a GOP decodes only
    // what it needs. Only where a packet's position or timestamp names its
    // frame exactly.
    void setSkipBefore(int64_t n) { m_skipBefore = n; }
    // Raises that bound for the packets still to come in this run (never
    // lowers it); nothing where this run decodes every frame on purpose (a
    // start at a recovery point, a run decoded again after damage).
    void skipMoreBefore(int64_t n);
    // Pictures the decoder has given since opening, every pass counted
    // (leading pictures dropped and runs decoded again included).
    // Any thread may read it.
    int64_t picturesDecoded() const { return m_picturesDecoded.load(std::memory_order_relaxed); }
    // Runs that went back to their start to be decoded one frame at a time
    // (damage reported or seen), since opening.
    int64_t runsRedoneExactly() const { return m_runsRedoneExactly; }

private:
    // Back to the head of the file, by a byte seek or else a fresh demuxer.
    void rewind();
    // Reads the next packet of the video stream, skipping those before the
    // start point a byte seek landed ahead of; false at the end of the file.
    bool readPacket();
    // Decodes one more video packet (or drains the decoder at the end of the
    // file) into m_ready; false once nothing more can come.
    bool feed();
    AvFramePtr takeReady();
    // takeReady(), the picture flagged as damaged where the decoder on one
    // thread reported errors while decoding its packet, or where the
    // decoder left parts of it undecoded (undecoded_parts.h).
    AvFramePtr takeReported();
    static void markReported(AVFrame &frame);
    // A packet's key in m_reported: its position, else its timestamp.
    static int64_t packetKey(int64_t pos, int64_t pts);
    // The frame a packet carries, known before decoding it; -1 when the
    // index cannot say.
    int64_t frameOfPacket(const AVPacket &packet) const;
    // Frames of packets that no other frame refers to and that lie before
    // m_skipBefore are not decoded; those that may be are noted.
    AVDiscard discardFor(const AVPacket &packet);
    // Learns from the first frame after a seek where that start point gives
    // clean pictures; false when it gave a damaged one (or, after a keyframe
    // that refreshes the decoder, a later one) and the reader went on from
    // an earlier start point instead.
    bool checkFirstFrame(const AVFrame &frame, int64_t id);
    // The next picture the damage filter lets out, if any.
    std::optional<DecodedPicture> popShown();
    // The slot a decoded picture fills, or -1 when this run leaves it out.
    int64_t slotOf(const AVFrame &frame);
    // Hands the picture of slot `id` to the damage filter, with the slots
    // before it that gave none.
    void take(AvFramePtr frame, int64_t id);
    // Notes the H.264 and HEVC packets whose pictures no other refers to.
    void noteReference(const AVPacket &packet);
    // Whether other pictures may refer to this one (a damaged one then
    // spoils them too).
    bool referenced(const AVFrame &frame) const;
    // The first slot after the last one taken that should come out before
    // frame `id` (frames left out on purpose do not count); id when none.
    int64_t nextSlot(int64_t id) const;
    // A damaged stretch begins after frames that were left out on purpose:
    // the last clean picture before it is not known.
    bool leftOutAfter(int64_t frame) const;
    void redoWithoutSkipping();
    // seek() without choosing the decoder.
    void restart(const StartPoint &start);
    // The start point anchor of the stretch frame `frame` lies in.
    int64_t regionOf(int64_t frame) const;
    // The single-threaded decoder (exact: the same pictures and damage
    // flags every time) or the frame-threaded one.
    void useExactDecoder(bool exact);
    // The frame-threaded decoder reported errors in this run: true when the
    // reader went back to the run's start to decode it exactly instead.
    bool redoIfReported();
    // Damage seen at `frame`: its stretch is decoded exactly from now on.
    // True when the reader went back to the stretch's start to do so.
    bool noteDamage(int64_t frame);

    MovieFilePtr m_file;
    Interrupter *m_interrupter;
    FormatPtr m_fmt;
    AVRational m_timeBase { 1, 1 }; // of the video stream, fixed at opening
    DecoderErrors m_errors; // of both decoders, which it outlives
    int64_t m_errorsAtStart = 0; // m_errors' count when the decoding run began
    bool m_packetRefused = false; // the decoder refused a packet of this run
    CodecPtr m_dec;
    int m_stream = -1;
    IndexPtr m_index;
    PacketPtr m_pkt;
    AvFramePtr m_scratch;
    std::deque<AvFramePtr> m_ready; // decoded, in the decoder's output order
    int64_t m_anchor = 0;
    int64_t m_last = -1;
    bool m_eof = false;
    bool m_drained = false;
    bool m_needAnchor = true;
    int64_t m_skipUntilPos = -1; // drop packets until this position shows up
    int64_t m_skipUntilDts = AV_NOPTS_VALUE;
    int64_t m_skipBefore = -1;
    bool m_everyFrameNeeded = false; // this run leaves no frame out (set by the reader)
    ReadBudget *m_budget = nullptr; // while firstFrame() reads
    int64_t m_lastTaken = -1; // the last slot handed to m_damage
    StartPoint m_start; // where the last seek went
    bool m_startHit = false; // the seek found the start point's own packet
    bool m_startRefreshes = true; // that packet refreshes the decoder (not a recovery point)
    std::unordered_set<int64_t> m_mayBeLeftOut; // frames not decoded because of setSkipBefore
    std::unordered_set<int64_t> m_nonReference; // positions of packets no other refers to
    // Packets (packetKey()) whose decoding on one thread reported errors
    // (HEVC flags no picture as damaged, however broken).
    std::unordered_set<int64_t> m_reported;
    CodecPtr m_spareDec; // the decoder not in use (the single-threaded one made when needed)
    bool m_exact = false; // m_dec is the single-threaded decoder
    // Every frame of the index is named by its timestamp alone, so a picture
    // is numbered without counting the pictures before it.
    bool m_everyFrameNamed = false;
    std::unordered_set<int64_t> m_damagedRegions; // start anchors of stretches with damage
    LearnedStarts m_learned;
    DamageFilter m_damage;
    std::atomic<int64_t> m_picturesDecoded { 0 };
    int64_t m_runsRedoneExactly = 0;
};

} // namespace media
