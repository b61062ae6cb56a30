#include "picture_headers.h"

namespace media {

namespace {

    // MPEG-1/2 start codes: slices 0x01..0xAF (the number is the macroblock
    // row plus one), the picture 0x00, and the sequence, extension, group
    // and user data codes the parser knows.
    constexpr int mpegFirstSlice = 0x01, mpegLastSlice = 0xAF;
    constexpr int mpegPicture = 0x00;
    constexpr int mpegUserData = 0xB2, mpegSequence = 0xB3, mpegExtension = 0xB5;
    constexpr int mpegSequenceEnd = 0xB7, mpegGroup = 0xB8;

    bool mpegVideo(AVCodecID id)
    {
        return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
    }

    // MPEG-1/2 picture data is intact when the packet holds one picture and
    // its slices start every macroblock row, in order: noise over the data
    // breaks the run of slice codes (a row missing, one out of order, a code
    // that is no slice), which decoding would conceal or drop.
    bool mpegSlicesWhole(const AVPacket &packet, int height)
    {
        const uint8_t *p = packet.data, *end = packet.data + packet.size;
        int pictures = 0, lastRow = 0;
        for (; end - p > 3; ++p) {
            if (p[0] != 0 || p[1] != 0 || p[2] != 1)
                continue;
            const int code = p[3];
            p += 3;
            if (code >= mpegFirstSlice && code <= mpegLastSlice) {
                if (pictures != 1 || code < lastRow || code > lastRow + 1)
                    return false;
                lastRow = code;
            } else if (code == mpegPicture) {
                ++pictures;
            } else if (code != mpegUserData && code != mpegSequence && code != mpegExtension
                && code != mpegSequenceEnd && code != mpegGroup) {
                return false;
            }
        }
        // Interlaced sequences count rows in pairs (32 lines each pair).
        return pictures == 1 && (lastRow == (height + 15) / 16 || lastRow == 2 * ((height + 31) / 32));
    }

} // namespace

PictureHeaders::PictureHeaders(const AVCodecParameters &par)
    : m_codec(par.codec_id)
{
    const bool known = m_codec == AV_CODEC_ID_H264 || m_codec == AV_CODEC_ID_HEVC
        || mpegVideo(m_codec);
    if (!known || par.width <= 0 || par.height <= 0)
        return;
    m_ctx.reset(avcodec_alloc_context3(nullptr));
    if (!m_ctx || avcodec_parameters_to_context(m_ctx.get(), &par) < 0)
        return;
    m_parser.reset(av_parser_init(m_codec));
    if (!m_parser)
        return;
    // Each packet is already one access unit: the parser only reads headers.
    m_parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
    m_height = par.height;
}

PictureHeaders::~PictureHeaders() = default;

PictureFacts PictureHeaders::examine(const AVPacket &packet)
{
    PictureFacts facts;
    if (!m_parser || !packet.data || packet.size <= 0)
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
    if (m_codec == AV_CODEC_ID_HEVC) {
        // Every HEVC picture is output on its own, fields as well.
        facts.wholeFrame = true;
    } else if (m_codec == AV_CODEC_ID_H264) {
        facts.wholeFrame = m_parser->picture_structure == AV_PICTURE_STRUCTURE_FRAME;
    } else {
        facts.wholeFrame = m_parser->picture_structure != AV_PICTURE_STRUCTURE_TOP_FIELD
            && m_parser->picture_structure != AV_PICTURE_STRUCTURE_BOTTOM_FIELD
            && mpegSlicesWhole(packet, m_height);
    }
    return facts;
}

} // namespace media
