#include "video_reader.h"

#include <algorithm>

namespace media {

VideoReader::VideoReader(const std::string &path, int threads, Interrupter *interrupter)
    : m_path(path)
    , m_interrupter(interrupter)
    , m_pkt(makePacket())
{
    m_fmt = openInput(path, interrupter);
    m_stream = findVideoStream(m_fmt.get());
    if (m_stream < 0)
        throw MediaError("no video stream");
    discardOtherStreams();
    m_timeBase = stream()->time_base;
    m_dec = openDecoder(m_fmt->streams[m_stream], threads);
}

void VideoReader::discardOtherStreams()
{
    for (unsigned i = 0; i < m_fmt->nb_streams; ++i) {
        if (int(i) != m_stream)
            m_fmt->streams[i]->discard = AVDISCARD_ALL;
    }
}

void VideoReader::rewind()
{
    m_skipUntilPos = -1;
    m_skipUntilDts = AV_NOPTS_VALUE;
    // Program and transport streams go back by bytes; other demuxers may
    // accept a byte seek and then find nothing (Matroska), so a fresh one
    // starts at the head.
    if (m_index && m_index->byteSeek
        && avformat_seek_file(m_fmt.get(), -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE) >= 0)
        return;
    try {
        FormatPtr fresh = openInput(m_path, m_interrupter);
        if (findVideoStream(fresh.get()) != m_stream)
            throw MediaError("the streams changed while reading");
        m_fmt = std::move(fresh);
        discardOtherStreams();
    } catch (const MediaError &) {
        // Nothing more can be read: the decoder drains and the request ends.
        m_eof = true;
        avcodec_send_packet(m_dec.get(), nullptr);
    }
}

AvFramePtr VideoReader::firstFrame()
{
    m_needAnchor = false;
    m_last = -1;
    AvFramePtr frame;
    while (!frame) {
        frame = receive();
        if (frame)
            break;
        if (m_drained || m_interrupter->shouldStop())
            return nullptr;
        feed();
    }
    m_last = 0;
    return frame;
}

void VideoReader::seek(const StartPoint &start)
{
    avcodec_flush_buffers(m_dec.get());
    av_packet_unref(m_pkt.get());
    m_eof = m_drained = false;
    m_last = -1;
    m_anchor = start.anchor;
    m_needAnchor = true;
    m_skipUntilPos = start.pos;
    m_skipUntilDts = start.pos >= 0 ? AV_NOPTS_VALUE : start.dts;
    const bool byteSeek = m_index && m_index->byteSeek;
    int err;
    if (byteSeek) {
        // Land a little before the packet; packets up to it are skipped.
        int64_t target = start.fileStart ? 0 : std::max<int64_t>(0, start.pos - (64 << 10));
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

bool VideoReader::feed()
{
    if (m_eof)
        return false;
    for (;;) {
        if (m_interrupter->shouldStop())
            return false;
        if (!m_pkt->data && !m_pkt->side_data_elems) {
            int err = av_read_frame(m_fmt.get(), m_pkt.get());
            if (err < 0) {
                m_eof = true;
                avcodec_send_packet(m_dec.get(), nullptr); // drain the delayed frames
                return false;
            }
            if (m_pkt->stream_index != m_stream) {
                av_packet_unref(m_pkt.get());
                continue;
            }
            if (m_skipUntilPos >= 0 || m_skipUntilDts != AV_NOPTS_VALUE) {
                bool hit = m_skipUntilPos >= 0 ? m_pkt->pos == m_skipUntilPos
                                               : m_pkt->dts == m_skipUntilDts;
                bool passed = m_skipUntilPos >= 0
                    ? m_pkt->pos > m_skipUntilPos + (1 << 20)
                    : (m_pkt->dts != AV_NOPTS_VALUE && m_pkt->dts > m_skipUntilDts);
                if (!hit && !passed) {
                    av_packet_unref(m_pkt.get());
                    continue;
                }
                m_skipUntilPos = -1;
                m_skipUntilDts = AV_NOPTS_VALUE;
            }
        }
        AVDiscard discard = AVDISCARD_DEFAULT;
        if (m_skipBefore > 0 && m_index && !m_index->decoded && !m_index->provisional) {
            int64_t n = m_index->identify(m_pkt->pos, m_pkt->pts);
            if (n >= 0 && n < m_skipBefore)
                discard = AVDISCARD_NONREF;
        }
        m_dec->skip_frame = discard; // frame threads take it with the packet
        int err = avcodec_send_packet(m_dec.get(), m_pkt.get());
        if (err == AVERROR(EAGAIN))
            return true; // keep the packet; the caller receives first
        av_packet_unref(m_pkt.get()); // sent, or broken and dropped as a sequential decode does
        return true;
    }
}

AvFramePtr VideoReader::receive()
{
    AvFramePtr frame = makeFrame();
    int err = avcodec_receive_frame(m_dec.get(), frame.get());
    if (err == AVERROR_EOF) {
        m_drained = true;
        return nullptr;
    }
    if (err < 0)
        return nullptr;
    return frame;
}

AvFramePtr VideoReader::next(int64_t *number)
{
    for (;;) {
        if (m_interrupter->shouldStop())
            return nullptr;
        AvFramePtr frame = receive();
        if (!frame) {
            if (m_drained)
                return nullptr;
            feed();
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
