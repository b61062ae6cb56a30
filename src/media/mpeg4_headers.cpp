// SPDX-License-Identifier: GPL-3.0-or-later
#include "mpeg4_headers.h"

#include "start_codes.h"

namespace media {

namespace {

    // Start codes of MPEG-4 Part 2 video: video objects 0x00..0x1F, video
    // object layers 0x20..0x2F, the sequence 0xB0 and its end 0xB1, user
    // data 0xB2, a group of VOPs 0xB3, a visual object 0xB5, a VOP 0xB6.
    constexpr int lastObject = 0x1F, firstLayer = 0x20, lastLayer = 0x2F;
    constexpr int sequence = 0xB0, sequenceEnd = 0xB1, userData = 0xB2, group = 0xB3;
    constexpr int visualObject = 0xB5, vop = 0xB6;
    // A VOP's modulo_time_base counts whole seconds in ones; more than this
    // is no header a camera writes.
    constexpr int maxModuloSeconds = 60;

    // Reads bits most significant first; past the end it reads zeros and
    // says so.
    class BitReader
    {
    public:
        BitReader(const uint8_t *data, const uint8_t *end)
            : m_data(data)
            , m_bits(size_t(end - data) * 8)
        {
        }
        uint32_t read(int count)
        {
            uint32_t v = 0;
            for (int i = 0; i < count; ++i) {
                const bool bit = m_at < m_bits && (m_data[m_at / 8] >> (7 - m_at % 8)) & 1;
                v = v << 1 | uint32_t(bit);
                ++m_at;
            }
            return v;
        }
        bool ok() const { return m_at <= m_bits; }

    private:
        const uint8_t *m_data;
        size_t m_bits, m_at = 0;
    };

    AVPictureType vopType(uint32_t codingType)
    {
        // I, P, B; S (sprite) pictures are left to decoding.
        constexpr AVPictureType types[]
            = { AV_PICTURE_TYPE_I, AV_PICTURE_TYPE_P, AV_PICTURE_TYPE_B, AV_PICTURE_TYPE_NONE };
        return types[codingType & 3];
    }

} // namespace

Mpeg4Headers::Mpeg4Headers(const AVCodecParameters &par)
{
    if (!par.extradata || par.extradata_size <= 0)
        return;
    const uint8_t *end = par.extradata + par.extradata_size;
    for (const uint8_t *p = nextStartCode(par.extradata, end); p; p = nextStartCode(p + 3, end)) {
        if (p[3] >= firstLayer && p[3] <= lastLayer)
            readLayer(p + 4, end);
    }
}

void Mpeg4Headers::readLayer(const uint8_t *data, const uint8_t *end)
{
    // The fields before vop_time_increment_resolution, as the standard
    // orders them; only a rectangular layer is read on.
    BitReader bits(data, end);
    bits.read(1 + 8); // random_accessible_vol, video_object_type_indication
    int verid = 1;
    if (bits.read(1)) { // is_object_layer_identifier
        verid = int(bits.read(4));
        bits.read(3);
    }
    if (bits.read(4) == 15) // aspect_ratio_info: extended
        bits.read(8 + 8);
    if (bits.read(1)) { // vol_control_parameters
        bits.read(2 + 1); // chroma_format, low_delay
        if (bits.read(1)) // vbv_parameters
            bits.read(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1);
    }
    const uint32_t shape = bits.read(2);
    if (shape == 3 && verid != 1)
        bits.read(4);
    const bool marker = bits.read(1);
    const uint32_t resolution = bits.read(16);
    m_rectangular = shape == 0 && marker && resolution > 0 && bits.ok();
    // As the decoder counts them: enough bits for resolution - 1, at least one.
    m_timeBits = 1;
    while (m_timeBits < 16 && (resolution - 1) >> m_timeBits)
        ++m_timeBits;
}

PictureFacts Mpeg4Headers::examine(const AVPacket &packet)
{
    PictureFacts facts;
    if (!packet.data || packet.size <= 0)
        return facts;
    const uint8_t *end = packet.data + packet.size;
    int vops = 0;
    bool coded = false;
    for (const uint8_t *p = nextStartCode(packet.data, end); p; p = nextStartCode(p + 3, end)) {
        const int code = p[3];
        if (code >= firstLayer && code <= lastLayer) {
            readLayer(p + 4, end);
        } else if (code == vop) {
            if (++vops > 1 || !m_rectangular)
                return facts;
            BitReader bits(p + 4, end);
            facts.type = vopType(bits.read(2));
            int seconds = 0;
            while (bits.read(1) && ++seconds < maxModuloSeconds) { }
            const bool marker1 = bits.read(1);
            bits.read(m_timeBits);
            const bool marker2 = bits.read(1);
            coded = marker1 && marker2 && seconds < maxModuloSeconds && bits.read(1) && bits.ok();
        } else if (code > lastObject && code != sequence && code != sequenceEnd && code != userData
            && code != group && code != visualObject) {
            return facts;
        }
    }
    facts.wholeFrame = vops == 1 && coded && facts.type != AV_PICTURE_TYPE_NONE;
    return facts;
}

} // namespace media
