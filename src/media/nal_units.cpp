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

    // Calls `unit` with the first byte of every NAL unit of the packet.
    void forEachUnit(
        const AVPacket &packet, int lengthBytes, const std::function<void(uint8_t)> &unit)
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
                unit(p[0]);
                p += n;
            }
            return;
        }
        for (; end - p > 3; ++p) {
            if (p[0] == 0 && p[1] == 0 && p[2] == 1) {
                unit(p[3]);
                p += 2;
            }
        }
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
