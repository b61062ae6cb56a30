// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a video packet's picture headers say, read without decoding (by
// FFmpeg's parser for H.264 and HEVC, here for MPEG-1/2 and MPEG-4 Part 2):
// the picture type, and whether the packet holds exactly one whole
// frame picture (not one field of two, no slice rows missing). The fast index
// trusts a packet to give one frame only when this says so.

#include "av_ptr.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media {

class Mpeg4Headers;

struct PictureFacts
{
    AVPictureType type = AV_PICTURE_TYPE_NONE;
    bool wholeFrame = false; // one complete frame picture, headers intact
};

class PictureHeaders
{
public:
    explicit PictureHeaders(const AVCodecParameters &par);
    ~PictureHeaders();
    PictureHeaders(const PictureHeaders &) = delete;
    PictureHeaders &operator=(const PictureHeaders &) = delete;

    // The facts of one packet, which holds a whole access unit (as the
    // demuxer's own parser split it). Packets are given in file order.
    PictureFacts examine(const AVPacket &packet);

private:
    struct ParserFreer
    {
        void operator()(AVCodecParserContext *p) const { av_parser_close(p); }
    };

    AVCodecID m_codec;
    int m_height = 0; // of the picture, in lines
    CodecPtr m_ctx; // the parser's codec context (parameter sets it has seen)
    std::unique_ptr<AVCodecParserContext, ParserFreer> m_parser;
    std::unique_ptr<Mpeg4Headers> m_mpeg4;
};

} // namespace media
