// SPDX-License-Identifier: GPL-3.0-or-later
// What an H.264 packet's NAL units say before decoding, on packets made by
// hand: whether every slice of a recovery point is intra (an open GOP's
// picture, not a step of an intra refresh), with start codes and with
// MP4's length prefixes, through the bytes that prevent start codes.

#include "nal_units.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes bits most significant first, and Exp-Golomb numbers.
class BitWriter
{
public:
    void bit(int b)
    {
        m_acc = uint8_t(m_acc << 1 | (b & 1));
        if (++m_bits == 8) {
            m_out.push_back(m_acc);
            m_acc = 0;
            m_bits = 0;
        }
    }
    void ue(uint32_t value)
    {
        const uint64_t v = uint64_t(value) + 1;
        int length = 0;
        while ((v >> length) > 1)
            ++length;
        for (int i = 0; i < length; ++i)
            bit(0);
        for (int i = length; i >= 0; --i)
            bit(int(v >> i));
    }
    // Pads with ones to a whole byte; the payload with start-code
    // prevention bytes put in (00 00 followed by 00..03 gets an 03 between).
    Bytes payload()
    {
        while (m_bits != 0)
            bit(1);
        Bytes out;
        int zeros = 0;
        for (uint8_t b : m_out) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    Bytes m_out;
    uint8_t m_acc = 0;
    int m_bits = 0;
};

// A slice NAL unit (non-IDR, a reference) that begins with
// first_mb_in_slice and slice_type.
Bytes slice(uint32_t firstMb, uint32_t sliceType)
{
    BitWriter w;
    w.ue(firstMb);
    w.ue(sliceType);
    w.ue(0); // pic_parameter_set_id
    Bytes unit = { 0x41 }; // nal_ref_idc 2, type 1
    const Bytes payload = w.payload();
    unit.insert(unit.end(), payload.begin(), payload.end());
    return unit;
}

const Bytes sei = { 0x06, 0x06, 0x01, 0x00, 0x80 }; // a recovery point SEI (count 0)

enum class Framing { StartCodes, LengthPrefixed };

bool intra(const std::vector<Bytes> &units, Framing framing)
{
    AVCodecParameters *par = avcodec_parameters_alloc();
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    // An avcC record with four-byte lengths, for MP4's framing.
    Bytes avcc = { 1, 0x64, 0, 0x1f, 0xff, 0xe0, 0 };
    if (framing == Framing::LengthPrefixed) {
        par->extradata
            = static_cast<uint8_t *>(av_mallocz(avcc.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        std::copy(avcc.begin(), avcc.end(), par->extradata);
        par->extradata_size = int(avcc.size());
    }
    Bytes data;
    for (const Bytes &unit : units) {
        const uint32_t n = uint32_t(unit.size());
        if (framing == Framing::StartCodes)
            data.insert(data.end(), { 0, 0, 0, 1 });
        else
            data.insert(
                data.end(), { uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) });
        data.insert(data.end(), unit.begin(), unit.end());
    }
    const size_t size = data.size();
    data.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
    AVPacket *pkt = av_packet_alloc();
    pkt->data = data.data();
    pkt->size = int(size);
    const bool answer = media::isIntraPicture(*par, *pkt);
    av_packet_free(&pkt);
    avcodec_parameters_free(&par);
    return answer;
}

struct Case
{
    const char *what;
    std::vector<Bytes> units;
    bool intra;
};

// A first macroblock number this large begins the slice with 22 zero bits:
// its second zero byte is followed by a prevention byte.
constexpr uint32_t farMacroblock = (1u << 22) + 5;

TEST(NalUnits, IntraRecoveryPoints)
{
    const std::vector<Case> cases = {
        { "one I slice (all of the picture's slices I)", { sei, slice(0, 7) }, true },
        { "one I slice", { slice(0, 2) }, true },
        { "an SI slice", { slice(0, 9) }, true },
        { "two I slices", { slice(0, 2), slice(40, 2) }, true },
        { "a P slice (a step of an intra refresh)", { sei, slice(0, 5) }, false },
        { "an I slice, then a P slice", { slice(0, 2), slice(40, 0) }, false },
        { "a B slice", { slice(0, 6) }, false },
        { "an I slice after a prevention byte", { slice(farMacroblock, 7) }, true },
        { "a P slice after a prevention byte", { slice(farMacroblock, 5) }, false },
        { "no slice at all", { sei }, false },
    };
    for (Framing framing : { Framing::StartCodes, Framing::LengthPrefixed }) {
        for (const Case &c : cases) {
            EXPECT_EQ(intra(c.units, framing), c.intra)
                << c.what << (framing == Framing::StartCodes ? ", start codes" : ", MP4");
        }
    }
}

} // namespace
