// SPDX-License-Identifier: GPL-3.0-or-later
// Picture headers read without decoding, on packets made by hand: which
// MPEG-2 packets count as one whole frame picture, and FFmpeg's choice of a
// best-effort timestamp followed frame by frame.

#include "decoder_outputs.h"
#include "picture_headers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends byte by byte: GCC 12 at -O3 takes vector::insert of a short list
// into a vector that grows for a write out of bounds (-Warray-bounds, a
// known false positive of that compiler).
void append(Bytes &b, std::initializer_list<uint8_t> more)
{
    for (uint8_t v : more)
        b.push_back(v);
}

// A 32-line MPEG-2 picture (two macroblock rows): a picture header of
// `codingType`, a picture coding extension of `structure` (3: a frame),
// then a slice start code for each of `rows`.
Bytes mpeg2Picture(int codingType, int structure, const std::vector<int> &rows)
{
    Bytes b = { 0, 0, 1, 0x00, 0x00, uint8_t(codingType << 3), 0xff, 0xf8 };
    append(b, { 0, 0, 1, 0xb5, 0x8f, 0xff, uint8_t(0xf0 | structure), 0x80 });
    for (int row : rows)
        append(b, { 0, 0, 1, uint8_t(row), 0x12, 0x34, 0x56 });
    return b;
}

media::PictureFacts examine(const Bytes &bytes)
{
    AVCodecParameters *par = avcodec_parameters_alloc();
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_MPEG2VIDEO;
    par->width = 64;
    par->height = 32;
    media::PictureHeaders headers(*par);
    avcodec_parameters_free(&par);
    Bytes padded = bytes;
    padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    AVPacket *pkt = av_packet_alloc();
    pkt->data = padded.data();
    pkt->size = int(bytes.size());
    media::PictureFacts facts = headers.examine(*pkt);
    av_packet_free(&pkt);
    return facts;
}

TEST(PictureHeaders, Mpeg2WholeFramePictures)
{
    struct Case
    {
        const char *what;
        Bytes packet;
        AVPictureType type;
        bool whole;
    };
    Bytes twoPictures = mpeg2Picture(1, 3, { 1, 2 });
    const Bytes second = mpeg2Picture(3, 3, { 1, 2 });
    twoPictures.insert(twoPictures.end(), second.begin(), second.end());
    Bytes foreign = mpeg2Picture(2, 3, { 1, 2 });
    foreign.insert(foreign.end(), { 0, 0, 1, 0xc0, 0x00 }); // no video start code
    const Case cases[] = {
        { "an I frame", mpeg2Picture(1, 3, { 1, 2 }), AV_PICTURE_TYPE_I, true },
        { "a B frame, two slices in a row", mpeg2Picture(3, 3, { 1, 1, 2 }), AV_PICTURE_TYPE_B,
            true },
        { "a top field", mpeg2Picture(2, 1, { 1, 2 }), AV_PICTURE_TYPE_P, false },
        { "a bottom field", mpeg2Picture(2, 2, { 1, 2 }), AV_PICTURE_TYPE_P, false },
        { "a row missing", mpeg2Picture(1, 3, { 1 }), AV_PICTURE_TYPE_I, false },
        { "rows out of order", mpeg2Picture(1, 3, { 2, 1 }), AV_PICTURE_TYPE_I, false },
        { "a row skipped", mpeg2Picture(1, 3, { 1, 3 }), AV_PICTURE_TYPE_I, false },
        { "two pictures", twoPictures, AV_PICTURE_TYPE_I, false },
        { "a start code that is no video", foreign, AV_PICTURE_TYPE_P, false },
        { "no picture", Bytes { 0, 0, 1, 0xb3, 1, 2, 3, 4 }, AV_PICTURE_TYPE_NONE, false },
        { "nothing", Bytes {}, AV_PICTURE_TYPE_NONE, false },
    };
    for (const Case &c : cases) {
        const media::PictureFacts facts = examine(c.packet);
        EXPECT_EQ(facts.wholeFrame, c.whole) << c.what;
        if (c.whole) {
            EXPECT_EQ(facts.type, c.type) << c.what;
        }
    }
}

TEST(BestEffortGuess, FollowsFfmpegsChoice)
{
    constexpr int64_t none = AV_NOPTS_VALUE;
    struct Step
    {
        int64_t pts, pktDts, expected;
    };
    // Presentation timestamps while they increase; a frame without one
    // takes its decoding timestamp; once the presentation timestamps fail
    // more often than the decoding ones, the decoding ones.
    const Step steps[] = {
        { 10, 5, 10 },
        { none, 6, 6 },
        { 30, 7, 30 },
        { 20, 8, 8 }, // presentation went back, decoding did not
        { 40, 9, 9 }, // still more faults in presentation
        { 50, 2, 50 }, // decoding went back too: even, presentation again
        { 60, none, 60 },
    };
    media::BestEffortGuess guess;
    for (const Step &s : steps)
        EXPECT_EQ(guess.next(s.pts, s.pktDts), s.expected) << s.pts << " / " << s.pktDts;
}

} // namespace
