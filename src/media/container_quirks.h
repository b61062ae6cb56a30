// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What indexing and seeking must know of a container, in one table
// (container_quirks.cpp) instead of demuxer names compared where needed.

struct AVFormatContext;

namespace media {

struct ContainerQuirks
{
    // Packet timestamps give presentation order by themselves (MP4/MOV,
    // Matroska/WebM); other containers are indexed by decoding.
    bool timestampsGiveOrder = false;
    // Seeks go by byte position (program and transport streams).
    bool seeksByBytes = false;
    // The decoding pass of the index may decode packets it read itself, in
    // stretches (program and transport streams, AVI).
    bool decodesFromPackets = false;
};

ContainerQuirks quirksOf(const AVFormatContext *fmt);

} // namespace media
