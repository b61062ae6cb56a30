// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one send/receive loop of every decoder in the engine: a packet in,
// every frame it completes out, with FFmpeg's EAGAIN handshake handled once.

#include "av_ptr.h"

#include <functional>

namespace media {

// Takes one decoded frame (a reference the caller may move out of `frame`);
// returns false to stop taking frames.
using FrameSink = std::function<bool(AVFrame *frame)>;

struct DecodeResult
{
    int sendError = 0; // avcodec_send_packet's answer: < 0 for a packet the decoder refused
    bool stopped = false; // the sink asked to stop
    bool drained = false; // the decoder has given its last frame (after a drain)
};

// Sends `packet` (nullptr: drain the delayed frames) and hands every frame
// that comes out to `sink`. When the decoder is full it gives its frames out
// first and then takes the packet. A packet it refuses (broken data) is
// dropped, as a sequential decode does; the result says so.
DecodeResult decodePacket(
    AVCodecContext *dec, const AVPacket *packet, AVFrame *scratch, const FrameSink &sink);

} // namespace media
