// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One video packet as the index pass read it, in file order.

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

} // namespace media
