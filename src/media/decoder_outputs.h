// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a decoder hands out, frame by frame, as the index needs it: the
// frame's own timestamps and packet, FFmpeg's best-effort timestamp, and
// whether it was damaged. The index is built from such a list, whether a
// decoding pass produced it or the packets predicted it.

#include "av_ptr.h"
#include "decoder_errors.h"

#include <vector>

namespace media {

struct DecoderOutput
{
    int64_t pts = AV_NOPTS_VALUE; // of the frame's own packet
    int64_t pktDts = AV_NOPTS_VALUE; // of the packet that was decoded when it came out
    int64_t bestEffort = AV_NOPTS_VALUE;
    int64_t pos = -1; // of the frame's own packet
    int64_t duration = 0; // of the frame's own packet
    bool damaged = false; // flagged by the decoder, or a packet refused just before it

    // The same frame with the same timestamps (damage aside).
    bool sameAs(const DecoderOutput &o) const
    {
        return pts == o.pts && pktDts == o.pktDts && bestEffort == o.bestEffort && pos == o.pos
            && duration == o.duration;
    }
};

using DecoderOutputs = std::vector<DecoderOutput>;

// A decoder of one video stream that collects its outputs. No deblocking,
// which changes pixels only, never which frames come out or when.
class OutputDecoder
{
public:
    OutputDecoder(const AVStream *stream, int threads);
    // A decoder of a stream of these parameters and time base.
    OutputDecoder(const AVCodecParameters &par, AVRational timeBase, int threads);
    // Decodes one packet of the stream (a refused one is dropped, as a
    // sequential decode does, and marks the next frame damaged; so does
    // damage the decoder reports).
    void feed(const AVPacket &packet) { send(&packet); }
    // The frames still delayed in the decoder.
    void drain() { send(nullptr); }
    const DecoderOutputs &outputs() const { return m_outputs; }
    DecoderOutputs take() { return std::move(m_outputs); }

private:
    void send(const AVPacket *packet);

    DecoderErrors m_errors; // outlives m_dec, which reports to it
    CodecPtr m_dec;
    AvFramePtr m_scratch;
    DecoderOutputs m_outputs;
    bool m_refused = false; // a packet refused since the last frame out
    int64_t m_errorsSeen = 0; // reports counted up to the last frame out
};

// FFmpeg's choice of a frame's best-effort timestamp from its timestamps and
// those of the frames before it, followed frame by frame.
class BestEffortGuess
{
public:
    int64_t next(int64_t pts, int64_t pktDts);

private:
    int64_t m_faultyPts = 0, m_faultyDts = 0;
    int64_t m_lastPts = INT64_MIN, m_lastDts = INT64_MIN;
};

} // namespace media
