// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One video packet as the index pass read it, in file order.

#include "av_ptr.h"
#include "picture_headers.h"

#include <cstdint>
#include <vector>

namespace media {

struct PacketInfo
{
    int64_t pos, dts, pts, duration;
    bool key, discard;
    int size;
    bool corrupt; // the demuxer found it damaged (data lost or out of sequence)
    PictureFacts picture; // from its headers, where the codec's are read
};

using PacketInfos = std::vector<PacketInfo>;

// The head of the video stream as the index pass read it, kept so that the
// check of the head decodes it without opening and probing the file again:
// the stream's parameters as the demuxer was opened with them (what a
// sequential decode opens its decoder with), and the first packets.
struct HeadPackets
{
    ParametersPtr parameters;
    AVRational timeBase { 0, 1 };
    std::vector<PacketPtr> packets;
    int64_t bytes = 0; // of the packets' data
    bool all = false; // they are every video packet of the file
};

} // namespace media
