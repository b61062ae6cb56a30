// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frames a sequential decode of a program or transport stream or an AVI
// file gives, found from its packets instead of by decoding them all: where
// every packet is one whole frame picture with consistent timestamps, the
// decoder's outputs follow from the packets (in presentation-timestamp order
// for H.264 and HEVC, one frame behind in decoding order for MPEG-1/2 and
// MPEG-4 Part 2).
// That prediction is checked against real decoding where a decoder's
// behaviour depends on more than the packets: the head of the file (pictures
// before the first clean start are dropped), its tail (the last frames come
// out as the decoder drains), every junction where the timestamps start
// again (recordings joined) and every packet the demuxer found damaged.

#include "decoder_outputs.h"
#include "media_input.h"
#include "packet_info.h"

#include <optional>
#include <string>

namespace media {

// The check of the head decodes at most this many packets: a decode that
// has not settled by then is not trusted.
constexpr size_t maxHeadPackets = 1500;

// The outputs of a sequential decode of stream `streamIndex` of `file`, or
// nothing when the packets cannot prove them (decode the whole file then).
// `scanned` is the demuxer of that stream alone that read `packets`: the
// checks away from the head of the file seek with it instead of probing the
// file again; the head is decoded from the packets it kept (`head`). They
// decode with `threads` frame threads; `decodedFrames` counts the frames
// they decoded.
std::optional<DecoderOutputs> outputsFromPackets(const MovieFilePtr &file, AVFormatContext *scanned,
    int streamIndex, const PacketInfos &packets, const HeadPackets &head, int threads,
    Interrupter *interrupter, int64_t *decodedFrames);

} // namespace media
