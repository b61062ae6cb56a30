// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_headers.h"

#include "mpeg4_headers.h"
#include "start_codes.h"

namespace media {

namespace {

    // MPEG-1/2 start codes: slices 0x01..0xAF (the number is the macroblock
    // row plus one), the picture 0x00, and the sequence, extension, group
    // and user data codes the parser knows.
    constexpr int mpegFirstSlice = 0x01, mpegLastSlice = 0xAF;
    constexpr int mpegPictureCode = 0x00;
    constexpr int mpegUserData = 0xB2, mpegSequence = 0xB3, mpegExtension = 0xB5;
    constexpr int mpegSequenceEnd = 0xB7, mpegGroup = 0xB8;

    bool mpegVideo(AVCodecID id)
    {
        return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
    }

    // An MPEG-1/2 picture_coding_type: 1 I, 2 P, 3 B (4, D-pictures, and
    // the reserved values are none of these).
    AVPictureType pictureType(int codingType)
    {
        switch (codingType) {
        case 1:
            return AV_PICTURE_TYPE_I;
        case 2:
            return AV_PICTURE_TYPE_P;
        case 3:
            return AV_PICTURE_TYPE_B;
        default:
            return AV_PICTURE_TYPE_NONE;
        }
    }

    // An MPEG-1/2 picture read from its headers: its type (from the picture
    // header) and whether the packet holds exactly one whole frame picture
    // with intact data: not a field picture (picture coding extension), and
    // slices starting every macroblock row in order. Noise over the data
    // breaks that run of slice codes (a row missing, one out of order, a
    // code that is no slice), which decoding would conceal or drop.
    PictureFacts mpegPicture(const AVPacket &packet, int height)
    {
        PictureFacts facts;
        const uint8_t *end = packet.data + packet.size;
        int pictures = 0, lastRow = 0;
        bool field = false;
        for (const uint8_t *p = nextStartCode(packet.data, end); p; p = nextStartCode(p + 3, end)) {
            const int code = p[3];
            if (code >= mpegFirstSlice && code <= mpegLastSlice) {
                if (pictures != 1 || code < lastRow || code > lastRow + 1)
                    return facts;
                lastRow = code;
            } else if (code == mpegPictureCode) {
                if (++pictures > 1 || end - p < 6)
                    return facts;
                facts.type = pictureType((p[5] >> 3) & 7);
            } else if (code == mpegExtension) {
                // The picture coding extension (identifier 8) names the structure.
                if (end - p > 6 && (p[4] >> 4) == 8)
                    field = field || (p[6] & 3) != 3;
            } else if (code != mpegUserData && code != mpegSequence && code != mpegSequenceEnd
                && code != mpegGroup) {
                return facts;
            }
        }
        // Interlaced sequences count rows in pairs (32 lines each pair).
        const bool allRows = lastRow == (height + 15) / 16 || lastRow == 2 * ((height + 31) / 32);
        facts.wholeFrame = pictures == 1 && !field && allRows && facts.type != AV_PICTURE_TYPE_NONE;
        return facts;
    }

} // namespace

PictureHeaders::PictureHeaders(const AVCodecParameters &par)
    : m_codec(par.codec_id)
{
    m_height = par.height;
    if (m_codec == AV_CODEC_ID_MPEG4)
        m_mpeg4 = std::make_unique<Mpeg4Headers>(par);
    // MPEG-1/2 and MPEG-4 headers are read here; H.264 and HEVC ones by FFmpeg's parser.
    if ((m_codec != AV_CODEC_ID_H264 && m_codec != AV_CODEC_ID_HEVC) || par.width <= 0
        || par.height <= 0)
        return;
    m_ctx.reset(avcodec_alloc_context3(nullptr));
    if (!m_ctx || avcodec_parameters_to_context(m_ctx.get(), &par) < 0)
        return;
    m_parser.reset(av_parser_init(m_codec));
    if (!m_parser)
        return;
    // Each packet is already one access unit: the parser only reads headers.
    m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
}

PictureHeaders::~PictureHeaders() = default;

PictureFacts PictureHeaders::examine(const AVPacket &packet)
{
    PictureFacts facts;
    if (!packet.data || packet.size <= 0)
        return facts;
    if (mpegVideo(m_codec))
        return m_height > 0 ? mpegPicture(packet, m_height) : facts;
    if (m_mpeg4)
        return m_mpeg4->examine(packet);
    if (!m_parser)
        return facts;
    uint8_t *out = nullptr;
    int outSize = 0;
    m_parser->pict_type = AV_PICTURE_TYPE_NONE;
    m_parser->picture_structure = AV_PICTURE_STRUCTURE_UNKNOWN;
    av_parser_parse2(m_parser.get(), m_ctx.get(), &out, &outSize, packet.data, packet.size,
        packet.pts, packet.dts, packet.pos);
    facts.type = AVPictureType(m_parser->pict_type);
    if (facts.type == AV_PICTURE_TYPE_NONE || outSize != packet.size)
        return facts;
    // Every HEVC picture is output on its own, fields as well; an H.264
    // field is half of a frame.
    facts.wholeFrame
        = m_codec == AV_CODEC_ID_HEVC || m_parser->picture_structure == AV_PICTURE_STRUCTURE_FRAME;
    return facts;
}

} // namespace media
