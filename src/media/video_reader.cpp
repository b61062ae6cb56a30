// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_reader.h"

#include "engine_tuning.h"
#include "nal_units.h"
#include "packet_decoder.h"
#include "undecoded_parts.h"

#include <algorithm>
#include <cstdlib>

namespace media {

namespace {

    // A byte seek lands this far before the start point's packet; the packets
    // up to it are skipped.
    constexpr int64_t byteSeekLeadIn = 64 << 10;
    // Skipping towards a start point's packet gives up this far past it (the
    // packet is not where the index says: decode from here instead).
    constexpr int64_t byteSeekOvershoot = 1 << 20;

} // namespace

VideoReader::VideoReader(
    const MovieFilePtr &file, const ThreadChooser &threadsFor, Interrupter *interrupter)
    : m_file(file)
    , m_interrupter(interrupter)
    , m_pkt(makePacket())
    , m_scratch(makeFrame())
{
    m_fmt = openInput(file, interrupter);
    m_stream = findVideoStream(m_fmt.get());
    if (m_stream < 0)
        throw MediaError("no video stream");
    discardAllBut(m_fmt.get(), m_stream);
    m_timeBase = stream()->time_base;
    const AVStream *st = m_fmt->streams[m_stream];
    m_dec = openDecoder(st, threadsFor(*m_fmt, *st), &m_errors);
}

void VideoReader::rewind()
{
    m_skipUntilPos = -1;
    m_skipUntilDts = AV_NOPTS_VALUE;
    // Program and transport streams go back by bytes; other demuxers may
    // accept a byte seek and then find nothing (Matroska), so a fresh one
    // starts at the head.
    if (m_index && m_index->byteSeek()
        && avformat_seek_file(m_fmt.get(), -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0)
        return;
    try {
        FormatPtr fresh = openInput(m_file, m_interrupter);
        if (findVideoStream(fresh.get()) != m_stream)
            throw MediaError("the streams changed while reading");
        m_fmt = std::move(fresh);
        discardAllBut(m_fmt.get(), m_stream);
    } catch (const MediaError &) {
        // Nothing more can be read: the decoder drains and the request ends.
        m_eof = true;
    }
}

AvFramePtr VideoReader::firstFrame()
{
    // From the single-threaded decoder: a frame-threaded one gives its first
    // picture only after as many packets as it has threads, each decoded in
    // full (the picture is the same). The first seek chooses the decoder again.
    useExactDecoder(true);
    m_needAnchor = false;
    m_last = -1;
    // Reading ends where a stretch without video runs too long; renewed by
    // every video packet.
    ReadBudget budget(m_fmt.get(), tuning::firstFrameReadBytes);
    m_budget = &budget;
    AvFramePtr frame = takeReported();
    while (!frame) {
        if (m_interrupter->shouldStop() || budget.spent() || !feed())
            break;
        frame = takeReported();
    }
    m_budget = nullptr;
    if (budget.spent())
        resumeReading(m_fmt.get());
    if (frame)
        m_last = m_lastTaken = 0;
    return frame;
}

void VideoReader::setIndex(IndexPtr index)
{
    m_index = std::move(index);
    m_last = -1;
    m_learned.clear();
    m_damagedRegions.clear();
    m_everyFrameNamed = m_index != nullptr;
    for (int64_t n = 0; m_everyFrameNamed && n < m_index->count(); ++n)
        m_everyFrameNamed = m_index->identify(-1, m_index->timestamp(n)) == n;
}

int64_t VideoReader::regionOf(int64_t frame) const
{
    return m_index ? m_index->startFor(frame).anchor : 0;
}

void VideoReader::useExactDecoder(bool exact)
{
    if (exact == m_exact)
        return;
    // A reader that decodes on one thread anyway has its exact decoder
    // already: a second one would only cost its opening.
    if (!m_spareDec && m_dec->thread_count <= 1) {
        m_exact = exact;
        return;
    }
    if (!m_spareDec)
        m_spareDec = openDecoder(stream(), 1, &m_errors);
    std::swap(m_dec, m_spareDec);
    m_exact = exact;
    // Both decoders report to one counter. The one put aside may still be
    // decoding packets on its frame threads, and a report of theirs that
    // came in during the next run would be taken for that run's: a clean
    // picture there would count as damaged. Flushing waits for them.
    avcodec_flush_buffers(m_spareDec.get());
}

void VideoReader::seek(const StartPoint &start)
{
    m_everyFrameNeeded = false;
    useExactDecoder(m_damagedRegions.count(regionOf(start.anchor)) > 0
        || (m_index && (m_index->damaged() || m_index->damageUnchecked())));
    restart(start);
}

void VideoReader::restart(const StartPoint &start)
{
    m_start = start;
    m_startHit = false;
    m_startRefreshes = true;
    m_lastTaken = -1;
    m_mayBeLeftOut.clear();
    m_nonReference.clear();
    m_reported.clear();
    m_damage.reset();
    // An H.264 or HEVC decoder on one thread starts afresh: a flushed one
    // keeps its pools, whose buffers of motion data still hold an earlier
    // picture's where a damaged picture was left undecoded, and later
    // pictures take their motion from there. A fresh one gives the same
    // pictures from a start point however the reader came to it (the
    // stream's parameter sets come with it, from the stream's header).
    if (m_exact && marksUndecoded(*m_dec))
        m_dec = openDecoder(stream(), 1, &m_errors);
    else
        avcodec_flush_buffers(m_dec.get());
    m_errorsAtStart = m_errors.count();
    m_packetRefused = false;
    av_packet_unref(m_pkt.get());
    m_ready.clear();
    m_eof = m_drained = false;
    m_last = -1;
    m_anchor = start.anchor;
    m_needAnchor = true;
    m_skipUntilPos = start.pos;
    m_skipUntilDts = start.pos >= 0 ? AV_NOPTS_VALUE : start.dts;
    const bool byteSeek = m_index && m_index->byteSeek();
    int err;
    if (byteSeek) {
        int64_t target = start.fileStart ? 0 : std::max<int64_t>(0, start.pos - byteSeekLeadIn);
        err = av_seek_frame(m_fmt.get(), -1, target, AVSEEK_FLAG_BYTE);
        if (start.fileStart) {
            m_skipUntilPos = -1;
            m_skipUntilDts = AV_NOPTS_VALUE;
        }
    } else {
        int64_t ts = start.dts != AV_NOPTS_VALUE ? start.dts : start.pts;
        err = ts == AV_NOPTS_VALUE ? -1
                                   : av_seek_frame(m_fmt.get(), m_stream, ts, AVSEEK_FLAG_BACKWARD);
    }
    if (err < 0)
        rewind(); // from the head of the file; identification finds the frames
}

bool VideoReader::readPacket()
{
    for (;;) {
        if (m_interrupter->shouldStop())
            return false;
        if (av_read_frame(m_fmt.get(), m_pkt.get()) < 0)
            return false;
        if (m_pkt->stream_index != m_stream) {
            av_packet_unref(m_pkt.get());
            continue;
        }
        if (m_budget)
            m_budget->renew();
        if (m_skipUntilPos < 0 && m_skipUntilDts == AV_NOPTS_VALUE)
            return true;
        bool hit
            = m_skipUntilPos >= 0 ? m_pkt->pos == m_skipUntilPos : m_pkt->dts == m_skipUntilDts;
        bool passed = m_skipUntilPos >= 0
            ? m_pkt->pos > m_skipUntilPos + byteSeekOvershoot
            : (m_pkt->dts != AV_NOPTS_VALUE && m_pkt->dts > m_skipUntilDts);
        if (hit || passed) {
            m_skipUntilPos = -1;
            m_skipUntilDts = AV_NOPTS_VALUE;
            m_startHit = hit;
            m_startRefreshes = isFullRefresh(*stream()->codecpar, *m_pkt);
            // After a recovery point that is not an intra picture (intra
            // refresh) every frame counts until the pictures are clean: the
            // decoder gives none if frames are left out. An open GOP's intra
            // picture is clean itself: what it leads is dropped anyway.
            if (!m_startRefreshes && !isIntraPicture(*stream()->codecpar, *m_pkt)) {
                m_skipBefore = -1;
                m_everyFrameNeeded = true;
            }
            return true;
        }
        av_packet_unref(m_pkt.get());
    }
}

int64_t VideoReader::frameOfPacket(const AVPacket &packet) const
{
    if (!m_index || m_index->provisional())
        return -1;
    if (m_index->packetsIdentifyFrames())
        return m_index->identify(packet.pos, packet.pts);
    // An order found by decoding: the picture a packet carries takes that
    // packet's position and timestamp, so a packet whose position and
    // timestamp both name one frame carries that frame. Pictures left out
    // must not shift the numbers of those after them, which happens where
    // some are numbered by counting.
    if (!m_everyFrameNamed || packet.pos < 0 || packet.pts == AV_NOPTS_VALUE)
        return -1;
    const int64_t n = m_index->identify(packet.pos, AV_NOPTS_VALUE);
    return n >= 0 && m_index->identify(-1, packet.pts) == n ? n : -1;
}

AVDiscard VideoReader::discardFor(const AVPacket &packet)
{
    // A damaged H.264 or HEVC stream is decoded whole: in a damaged picture
    // that no other refers to, the list of pictures to keep may still be
    // broken, and decoding it or not changes the pictures after it.
    if (m_skipBefore <= 0 || (m_exact && marksUndecoded(*m_dec)))
        return AVDISCARD_DEFAULT;
    const int64_t n = frameOfPacket(packet);
    if (n < 0 || n >= m_skipBefore)
        return AVDISCARD_DEFAULT;
    if (mayBeNonReference(*stream()->codecpar, packet))
        m_mayBeLeftOut.insert(n);
    return AVDISCARD_NONREF;
}

bool VideoReader::feed()
{
    if (m_drained)
        return false;
    auto keep = [this](AVFrame *frame) {
        AvFramePtr out = makeFrame();
        av_frame_move_ref(out.get(), frame);
        m_ready.push_back(std::move(out));
        ++m_picturesDecoded;
        return true;
    };
    const int64_t errorsBefore = m_errors.errors();
    if (m_eof || !readPacket()) {
        if (m_interrupter->shouldStop())
            return false;
        m_eof = true;
        const size_t before = m_ready.size();
        decodePacket(m_dec.get(), nullptr, m_scratch.get(), keep);
        m_drained = true; // everything delayed is out now
        if (m_exact && marksUndecoded(*m_dec) && m_errors.errors() != errorsBefore) {
            for (size_t i = before; i < m_ready.size(); ++i)
                markReported(*m_ready[i]);
        }
        return !m_ready.empty();
    }
    m_dec->skip_frame = discardFor(*m_pkt); // frame threads take it with the packet
    noteReference(*m_pkt);
    // A broken packet is dropped, as a sequential decode does.
    const DecodeResult sent = decodePacket(m_dec.get(), m_pkt.get(), m_scratch.get(), keep);
    m_packetRefused = m_packetRefused || sent.sendError < 0;
    if (m_exact && marksUndecoded(*m_dec) && m_errors.errors() != errorsBefore)
        m_reported.insert(packetKey(m_pkt->pos, m_pkt->pts));
    av_packet_unref(m_pkt.get());
    return true;
}

int64_t VideoReader::packetKey(int64_t pos, int64_t pts)
{
    // Positions and timestamps kept apart: a timestamp only where a packet has no position.
    return pos >= 0 ? pos : (pts == AV_NOPTS_VALUE ? INT64_MIN : -2 - std::abs(pts));
}

void VideoReader::markReported(AVFrame &frame)
{
    // HEVC flags no picture, however broken: the reader does.
    frame.decode_error_flags |= FF_DECODE_ERROR_INVALID_BITSTREAM;
}

AvFramePtr VideoReader::takeReported()
{
    AvFramePtr frame = takeReady();
    if (!frame)
        return frame;
    if (m_reported.count(packetKey(frame->pkt_pos, frame->pts))
        || (marksUndecoded(*m_dec) && hasUndecodedParts(*frame)))
        markReported(*frame);
    return frame;
}

AvFramePtr VideoReader::takeReady()
{
    if (m_ready.empty())
        return nullptr;
    AvFramePtr frame = std::move(m_ready.front());
    m_ready.pop_front();
    return frame;
}

bool VideoReader::checkFirstFrame(const AVFrame &frame, int64_t id)
{
    if (m_start.fileStart || !m_startHit || !m_index)
        return true;
    if (DamageFilter::damaged(frame) || (m_startRefreshes && id > m_start.anchor)) {
        if (startFor(m_start.anchor - 1).anchor >= m_start.anchor) {
            // No start point before this one (the first keyframe is damaged):
            // its slots show what the decoder makes of it on one thread,
            // which is the same every time.
            if (m_exact)
                return true;
            useExactDecoder(true);
            restart(m_start);
            ++m_runsRedoneExactly;
            return false;
        }
        // Damage at the start point: decode through it from the one before,
        // as a sequential decode does, so that it shows the same.
        m_learned.forbid(m_start);
        m_damagedRegions.insert(regionOf(id));
        useExactDecoder(true);
        restart(startFor(m_start.anchor - 1));
        ++m_runsRedoneExactly;
        return false;
    }
    m_learned.learn(m_start, id);
    return true;
}

void VideoReader::noteReference(const AVPacket &packet)
{
    const AVCodecID codec = stream()->codecpar->codec_id;
    if (packet.pos >= 0 && (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC)
        && mayBeNonReference(*stream()->codecpar, packet))
        m_nonReference.insert(packet.pos);
}

bool VideoReader::referenced(const AVFrame &frame) const
{
    const AVCodecID codec = stream()->codecpar->codec_id;
    if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC)
        return frame.pkt_pos < 0 || !m_nonReference.count(frame.pkt_pos);
    // In the older codecs no picture refers to a B-frame.
    return frame.pict_type != AV_PICTURE_TYPE_B;
}

int64_t VideoReader::nextSlot(int64_t id) const
{
    if (m_lastTaken < 0)
        return id;
    int64_t slot = m_lastTaken + 1;
    while (slot < id && m_mayBeLeftOut.count(slot))
        ++slot;
    return slot;
}

bool VideoReader::leftOutAfter(int64_t frame) const
{
    for (int64_t n : m_mayBeLeftOut) {
        if (n > frame)
            return true;
    }
    return false;
}

bool VideoReader::noteDamage(int64_t frame)
{
    // A provisional index numbers frames only nearly (program streams whose
    // packets lack timestamps): a slot it skips is no sign of damage, and
    // the run is not decoded again for it.
    if (m_index && m_index->provisional())
        return false;
    m_damagedRegions.insert(regionOf(frame));
    if (m_exact)
        return false;
    // Frame threads conceal damage differently from run to run, and flag it
    // only now and then: decode the stretch again, one frame at a time.
    useExactDecoder(true);
    restart(startFor(regionOf(frame)));
    ++m_runsRedoneExactly;
    return true;
}

bool VideoReader::redoIfReported()
{
    if (m_exact || m_errors.count() == m_errorsAtStart)
        return false;
    // The damage flags of frame threads cannot be trusted, but the report
    // comes before the picture: decode the run again, one frame at a time.
    useExactDecoder(true);
    restart(m_start);
    ++m_runsRedoneExactly;
    return true;
}

void VideoReader::redoWithoutSkipping()
{
    m_skipBefore = -1;
    restart(m_start);
    m_everyFrameNeeded = true;
}

void VideoReader::skipMoreBefore(int64_t n)
{
    if (!m_everyFrameNeeded)
        m_skipBefore = std::max(m_skipBefore, n);
}

// A slot the filter let out without a picture ends the run as the end of
// the stream does.
static std::optional<DecodedPicture> endIfEmpty(std::optional<DecodedPicture> shown)
{
    if (shown && !shown->frame)
        return std::nullopt;
    return shown;
}

std::optional<DecodedPicture> VideoReader::next()
{
    for (;;) {
        if (std::optional<DecodedPicture> shown = popShown())
            return endIfEmpty(std::move(shown));
        if (m_interrupter->shouldStop())
            return std::nullopt;
        AvFramePtr frame = takeReported();
        if (!frame) {
            if (feed())
                continue;
            m_damage.flush();
            return endIfEmpty(popShown());
        }
        if (redoIfReported())
            continue;
        const int64_t id = slotOf(*frame);
        if (id >= 0)
            take(std::move(frame), id);
    }
}

std::optional<DecodedPicture> VideoReader::popShown()
{
    DecodedPicture shown;
    if (!m_damage.pop(&shown.number, &shown.frame))
        return std::nullopt;
    m_last = shown.number;
    return shown;
}

int64_t VideoReader::slotOf(const AVFrame &frame)
{
    int64_t id = m_index ? m_index->identify(frame.pkt_pos, frame.best_effort_timestamp) : -1;
    if (m_needAnchor) {
        const bool key = frame.key_frame || frame.pict_type == AV_PICTURE_TYPE_I;
        if (id < 0 && key)
            id = m_anchor;
        if (id < m_anchor)
            return -1; // a leading picture of an open GOP, or garbage before the start
        m_needAnchor = false;
        if (!checkFirstFrame(frame, id))
            return -1;
    } else {
        if (id < 0)
            id = m_lastTaken + 1;
        if (id <= m_lastTaken)
            return -1;
    }
    if (m_index && id >= m_index->count())
        return -1;
    if (!m_exact && m_damagedRegions.count(regionOf(id))) {
        noteDamage(id); // a stretch known to be damaged: decode it exactly
        return -1;
    }
    return id;
}

void VideoReader::take(AvFramePtr frame, int64_t id)
{
    // Slots between the last one and this frame gave no picture.
    bool begins = false;
    for (int64_t slot = nextSlot(id); slot < id; slot = nextSlot(id)) {
        begins = m_damage.push(slot, nullptr, false) || begins;
        m_lastTaken = slot;
    }
    const bool isReference = referenced(*frame);
    const bool aheadKnownClean = bFrameDecidedAtOnce(stream()->codecpar->codec_id,
        m_dec->active_thread_type == FF_THREAD_FRAME,
        m_packetRefused || m_errors.count() != m_errorsAtStart);
    begins = m_damage.push(
                 id, std::move(frame), startFor(id).anchor == id, isReference, aheadKnownClean)
        || begins;
    m_lastTaken = id;
    if (begins && !noteDamage(id) && leftOutAfter(m_damage.lastClean()))
        redoWithoutSkipping();
}

} // namespace media
