// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoder_outputs.h"

#include "damage_filter.h"
#include "media_input.h"
#include "packet_decoder.h"

namespace media {

OutputDecoder::OutputDecoder(const AVStream *stream, int threads)
    : OutputDecoder(*stream->codecpar, stream->time_base, threads)
{
}

OutputDecoder::OutputDecoder(const AVCodecParameters &par, AVRational timeBase, int threads)
    : m_dec(openDecoder(par, timeBase, threads, &m_errors))
    , m_scratch(makeFrame())
{
    m_dec->skip_loop_filter = AVDISCARD_ALL;
}

void OutputDecoder::send(const AVPacket *packet)
{
    auto take = [this](AVFrame *frame) {
        // A decoder that reports damage without flagging its picture (HEVC
        // names references it cannot find) has damaged this frame or the
        // ones before it.
        const int64_t errors = m_errors.count();
        m_outputs.push_back({ frame->pts, frame->pkt_dts, frame->best_effort_timestamp,
            frame->pkt_pos, frame->pkt_duration,
            m_refused || errors != m_errorsSeen || DamageFilter::damaged(*frame) });
        m_refused = false;
        m_errorsSeen = errors;
        return true;
    };
    m_refused = decodePacket(m_dec.get(), packet, m_scratch.get(), take).sendError < 0 || m_refused;
}

int64_t BestEffortGuess::next(int64_t pts, int64_t pktDts)
{
    // As libavcodec's guess_correct_pts: count the timestamps of each kind
    // that failed to increase, and trust the presentation timestamps unless
    // they failed more often than the decoding ones.
    if (pktDts != AV_NOPTS_VALUE) {
        m_faultyDts += pktDts <= m_lastDts;
        m_lastDts = pktDts;
    } else if (pts != AV_NOPTS_VALUE) {
        m_lastDts = pts;
    }
    if (pts != AV_NOPTS_VALUE) {
        m_faultyPts += pts <= m_lastPts;
        m_lastPts = pts;
    } else if (pktDts != AV_NOPTS_VALUE) {
        m_lastPts = pktDts;
    }
    if ((m_faultyPts <= m_faultyDts || pktDts == AV_NOPTS_VALUE) && pts != AV_NOPTS_VALUE)
        return pts;
    return pktDts;
}

} // namespace media
