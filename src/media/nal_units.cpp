// SPDX-License-Identifier: GPL-3.0-or-later
#include "nal_units.h"

#include <functional>

namespace media {

namespace {

    // NAL unit types that refresh the decoder.
    constexpr int h264Idr = 5;
    constexpr int hevcFirstIrap = 16, hevcLastIrap = 23;
    // Coded slices: H.264 types 1 to 5; HEVC types below 32, of which the
    // even ones below 16 are not references.
    constexpr int h264FirstSlice = 1, h264LastSlice = 5;
    constexpr int hevcFirstParameterSet = 32, hevcFirstIrapType = 16;

    // Bytes of each NAL unit's length in MP4/MKV samples (avcC / hvcC); 0
    // for start codes (transport and program streams).
    int lengthSize(const AVCodecParameters &par)
    {
        const uint8_t *x = par.extradata;
        if (!x || x[0] != 1)
            return 0;
        if (par.codec_id == AV_CODEC_ID_H264 && par.extradata_size >= 5)
            return (x[4] & 3) + 1;
        if (par.codec_id == AV_CODEC_ID_HEVC && par.extradata_size >= 22)
            return (x[21] & 3) + 1;
        return 0;
    }

    // Calls `unit` with every NAL unit of the packet: where it begins (its
    // header byte) and where the packet ends, which bounds the unit.
    using UnitSink = std::function<void(const uint8_t *unit, const uint8_t *end)>;
    void forEachUnitOf(const AVPacket &packet, int lengthBytes, const UnitSink &unit)
    {
        const uint8_t *p = packet.data, *end = packet.data + packet.size;
        if (lengthBytes > 0) {
            while (end - p > lengthBytes) {
                uint64_t n = 0;
                for (int i = 0; i < lengthBytes; ++i)
                    n = n << 8 | p[i];
                p += lengthBytes;
                if (n == 0 || n > uint64_t(end - p))
                    return;
                unit(p, p + n);
                p += n;
            }
            return;
        }
        for (; end - p > 3; ++p) {
            if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
                unit(p + 3, end);
                p += 2;
            }
        }
    }

    // Calls `unit` with the first byte of every NAL unit of the packet.
    void forEachUnit(
        const AVPacket &packet, int lengthBytes, const std::function<void(uint8_t)> &unit)
    {
        forEachUnitOf(packet, lengthBytes, [&](const uint8_t *p, const uint8_t *) { unit(p[0]); });
    }

    // Reads the Exp-Golomb numbers at the head of a NAL unit's payload,
    // leaving out the bytes that prevent start codes (00 00 03).
    class GolombReader
    {
    public:
        GolombReader(const uint8_t *p, const uint8_t *end)
            : m_p(p)
            , m_end(end)
        {
        }
        // The next unsigned number; -1 past the end or beyond 32 bits.
        int64_t ue()
        {
            int zeros = 0;
            for (int bit = readBit(); bit == 0; bit = readBit()) {
                if (++zeros > 31)
                    return -1;
            }
            if (m_failed)
                return -1;
            int64_t value = 1;
            for (int i = 0; i < zeros; ++i)
                value = value << 1 | readBit();
            return m_failed ? -1 : value - 1;
        }

    private:
        int readBit()
        {
            if (m_bit == 0) {
                if (m_zeros >= 2 && m_p < m_end && *m_p == 3) {
                    ++m_p;
                    m_zeros = 0;
                }
                if (m_p >= m_end) {
                    m_failed = true;
                    return 1;
                }
                m_byte = *m_p++;
                m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
                m_bit = 8;
            }
            --m_bit;
            return (m_byte >> m_bit) & 1;
        }

        const uint8_t *m_p;
        const uint8_t *m_end;
        uint8_t m_byte = 0;
        int m_bit = 0; // bits of m_byte not read yet
        int m_zeros = 0; // zero bytes just read
        bool m_failed = false;
    };

    // H.264 slice types I and SI (types 5 to 9 say the same of every slice of the picture).
    bool intraSliceType(int64_t type)
    {
        return type >= 0 && type <= 9 && (type % 5 == 2 || type % 5 == 4);
    }

    bool h264(const AVCodecParameters &par)
    {
        return par.codec_id == AV_CODEC_ID_H264;
    }
    int unitType(bool isH264, uint8_t header)
    {
        return isH264 ? header & 0x1f : (header >> 1) & 0x3f;
    }

} // namespace

bool isFullRefresh(const AVCodecParameters &par, const AVPacket &packet)
{
    if (par.codec_id != AV_CODEC_ID_H264 && par.codec_id != AV_CODEC_ID_HEVC)
        return true;
    if (!packet.data)
        return false;
    bool refresh = false;
    const bool isH264 = h264(par);
    forEachUnit(packet, lengthSize(par), [&](uint8_t header) {
        const int type = unitType(isH264, header);
        refresh
            = refresh || (isH264 ? type == h264Idr : type >= hevcFirstIrap && type <= hevcLastIrap);
    });
    return refresh;
}

bool isIntraPicture(const AVCodecParameters &par, const AVPacket &packet)
{
    if (!h264(par) || !packet.data)
        return false;
    bool slice = false, intra = true;
    forEachUnitOf(packet, lengthSize(par), [&](const uint8_t *unit, const uint8_t *end) {
        const int type = unitType(true, unit[0]);
        if (type < h264FirstSlice || type > h264LastSlice)
            return;
        slice = true;
        // The slice header begins with first_mb_in_slice and slice_type.
        GolombReader header(unit + 1, end);
        header.ue();
        intra = intra && intraSliceType(header.ue());
    });
    return slice && intra;
}

bool mayBeNonReference(const AVCodecParameters &par, const AVPacket &packet)
{
    if (par.codec_id != AV_CODEC_ID_H264 && par.codec_id != AV_CODEC_ID_HEVC)
        return true;
    if (!packet.data)
        return true;
    // A packet whose units cannot be read (damage) holds no known slice: it
    // is expected to give a picture, and a missing one is damage.
    bool slice = false, reference = false;
    const bool isH264 = h264(par);
    forEachUnit(packet, lengthSize(par), [&](uint8_t header) {
        const int type = unitType(isH264, header);
        const bool isSlice = isH264 ? type >= h264FirstSlice && type <= h264LastSlice
                                    : type < hevcFirstParameterSet;
        if (!isSlice)
            return;
        slice = true;
        reference = reference
            || (isH264 ? (header & 0x60) != 0 : type >= hevcFirstIrapType || type % 2 == 1);
    });
    return slice && !reference;
}

bool brokenUnits(const AVCodecParameters &par, const AVPacket &packet)
{
    const int lengthBytes = lengthSize(par);
    if (lengthBytes == 0 || !packet.data)
        return false;
    const uint8_t *p = packet.data, *end = packet.data + packet.size;
    while (end - p >= lengthBytes) {
        uint64_t n = 0;
        for (int i = 0; i < lengthBytes; ++i)
            n = n << 8 | p[i];
        p += lengthBytes;
        if (n == 0 || n > uint64_t(end - p))
            return true;
        p += n;
    }
    return p != end;
}

} // namespace media
