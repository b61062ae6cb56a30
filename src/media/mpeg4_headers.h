// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// MPEG-4 Part 2 video headers read without decoding: the video object
// layer's timing (needed to read a picture header) and, for each packet, the
// type of its one picture (VOP) and whether it is coded.

#include "picture_headers.h"

namespace media {

class Mpeg4Headers
{
public:
    // Reads the video object layer from the stream's extradata, where there is one.
    explicit Mpeg4Headers(const AVCodecParameters &par);
    // One whole frame picture: exactly one coded VOP of a rectangular
    // layer, with no start code the decoder would not take for its own. A
    // packet of two VOPs (packed B-frames) or an uncoded one (a placeholder)
    // is not.
    PictureFacts examine(const AVPacket &packet);

private:
    // Reads a video object layer header (the bytes after its start code).
    void readLayer(const uint8_t *data, const uint8_t *end);

    int m_timeBits = 0; // bits of vop_time_increment; 0 until a layer is read
    bool m_rectangular = false;
};

} // namespace media
