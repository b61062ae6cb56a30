#include "video_reader.h"

#include "engine_tuning.h"
#include "packet_decoder.h"

#include <algorithm>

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
    const std::string &path, const ThreadChooser &threadsFor, Interrupter *interrupter)
    : m_path(path)
    , m_interrupter(interrupter)
    , m_pkt(makePacket())
    , m_scratch(makeFrame())
{
    m_fmt = openInput(path, interrupter);
    m_stream = findVideoStream(m_fmt.get());
    if (m_stream < 0)
        throw MediaError("no video stream");
    discardAllBut(m_fmt.get(), m_stream);
    m_timeBase = stream()->time_base;
    const AVStream *st = m_fmt->streams[m_stream];
    m_dec = openDecoder(st, threadsFor(*m_fmt, *st));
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
        FormatPtr fresh = openInput(m_path, m_interrupter);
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
    m_needAnchor = false;
    m_last = -1;
    // Reading ends where a stretch without video runs too long; renewed by
    // every video packet.
    ReadBudget budget(m_fmt.get(), tuning::firstFrameReadBytes);
    m_budget = &budget;
    AvFramePtr frame = takeReady();
    while (!frame) {
        if (m_interrupter->shouldStop() || budget.spent() || !feed())
            break;
        frame = takeReady();
    }
    m_budget = nullptr;
    if (budget.spent())
        resumeReading(m_fmt.get());
    if (frame)
        m_last = 0;
    return frame;
}

void VideoReader::seek(const StartPoint &start)
{
    avcodec_flush_buffers(m_dec.get());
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
            return true;
        }
        av_packet_unref(m_pkt.get());
    }
}

AVDiscard VideoReader::discardFor(const AVPacket &packet) const
{
    if (m_skipBefore <= 0 || !m_index || !m_index->packetsIdentifyFrames())
        return AVDISCARD_DEFAULT;
    int64_t n = m_index->identify(packet.pos, packet.pts);
    return n >= 0 && n < m_skipBefore ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

bool VideoReader::feed()
{
    if (m_drained)
        return false;
    auto keep = [this](AVFrame *frame) {
        AvFramePtr out = makeFrame();
        av_frame_move_ref(out.get(), frame);
        m_ready.push_back(std::move(out));
        return true;
    };
    if (m_eof || !readPacket()) {
        if (m_interrupter->shouldStop())
            return false;
        m_eof = true;
        decodePacket(m_dec.get(), nullptr, m_scratch.get(), keep);
        m_drained = true; // everything delayed is out now
        return !m_ready.empty();
    }
    m_dec->skip_frame = discardFor(*m_pkt); // frame threads take it with the packet
    // A broken packet is dropped, as a sequential decode does.
    decodePacket(m_dec.get(), m_pkt.get(), m_scratch.get(), keep);
    av_packet_unref(m_pkt.get());
    return true;
}

AvFramePtr VideoReader::takeReady()
{
    if (m_ready.empty())
        return nullptr;
    AvFramePtr frame = std::move(m_ready.front());
    m_ready.pop_front();
    return frame;
}

AvFramePtr VideoReader::next(int64_t *number)
{
    for (;;) {
        if (m_interrupter->shouldStop())
            return nullptr;
        AvFramePtr frame = takeReady();
        if (!frame) {
            if (!feed())
                return nullptr;
            continue;
        }
        int64_t id = m_index ? m_index->identify(frame->pkt_pos, frame->best_effort_timestamp) : -1;
        if (m_needAnchor) {
            bool key = frame->key_frame || frame->pict_type == AV_PICTURE_TYPE_I;
            if (id < 0 && key)
                id = m_anchor;
            if (id < m_anchor)
                continue; // a leading picture of an open GOP, or garbage before the start
            m_needAnchor = false;
        } else {
            if (id < 0)
                id = m_last + 1;
            if (id <= m_last)
                continue;
        }
        if (m_index && id >= m_index->count())
            continue;
        m_last = id;
        *number = id;
        return frame;
    }
}

} // namespace media
