// SPDX-License-Identifier: GPL-3.0-or-later
#include "packet_decoder.h"

namespace media {

namespace {

    // Hands out every frame the decoder has ready. False when the sink stopped.
    bool receiveAll(AVCodecContext *dec, AVFrame *scratch, const FrameSink &sink, bool *drained)
    {
        for (;;) {
            int err = avcodec_receive_frame(dec, scratch);
            if (err == AVERROR_EOF)
                *drained = true;
            if (err < 0)
                return true;
            bool more = sink(scratch);
            av_frame_unref(scratch);
            if (!more)
                return false;
        }
    }

} // namespace

DecodeResult decodePacket(
    AVCodecContext *dec, const AVPacket *packet, AVFrame *scratch, const FrameSink &sink)
{
    DecodeResult result;
    result.sendError = avcodec_send_packet(dec, packet);
    if (result.sendError == AVERROR(EAGAIN)) {
        // Full: its frames first, then the packet is taken.
        if (!receiveAll(dec, scratch, sink, &result.drained)) {
            result.stopped = true;
            return result;
        }
        result.sendError = avcodec_send_packet(dec, packet);
    }
    result.stopped = !receiveAll(dec, scratch, sink, &result.drained);
    return result;
}

} // namespace media
