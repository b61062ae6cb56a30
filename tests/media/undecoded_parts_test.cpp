// SPDX-License-Identifier: GPL-3.0-or-later
// The mark of undecoded parts: a picture decoded whole shows none of it, a
// picture with one 16×16 block left as it was does, wherever the block is
// and however the picture is cropped; a frame thread's probe rows are found
// as the whole mark is.

#include "av_ptr.h"
#include "undecoded_parts.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// A picture of the decoder's own allocation (one buffer per plane, as
// avcodec_default_get_buffer2 gives them), marked.
media::AvFramePtr markedPicture(AVPixelFormat format, int width, int height, bool whole)
{
    media::AvFramePtr frame = media::makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    media::markUndecoded(*frame, whole);
    return frame;
}

// Decodes a block: writes flat grey over it.
void decodeBlock(AVFrame &frame, int bx, int by, int size)
{
    const int bytes = frame.format == AV_PIX_FMT_YUV420P10LE ? 2 : 1;
    for (int y = by; y < by + size && y < frame.height; ++y)
        std::memset(frame.data[0] + y * frame.linesize[0] + bx * bytes, 0x40, size * bytes);
}

struct Case
{
    const char *name;
    AVPixelFormat format;
    bool whole;
    int cropTop, cropLeft;
};

class UndecodedParts : public ::testing::TestWithParam<Case>
{
};

TEST_P(UndecodedParts, FoundOnlyWhereLeftUndecoded)
{
    const Case &c = GetParam();
    media::AvFramePtr frame = markedPicture(c.format, 320, 240, c.whole);
    EXPECT_TRUE(media::hasUndecodedParts(*frame)) << "nothing decoded";
    decodeBlock(*frame, 0, 0, 320);
    EXPECT_FALSE(media::hasUndecodedParts(*frame)) << "decoded whole";

    // One block of 16×16 left undecoded, anywhere.
    for (auto [bx, by] : { std::pair { 0, 0 }, { 304, 224 }, { 160, 112 } }) {
        frame = markedPicture(c.format, 320, 240, c.whole);
        for (int y = 0; y < 240; y += 16)
            for (int x = 0; x < 320; x += 16)
                if (x != bx || y != by)
                    decodeBlock(*frame, x, y, 16);
        // Deblocking reaches three samples into the block from each side.
        const int bytes = c.format == AV_PIX_FMT_YUV420P10LE ? 2 : 1;
        for (int y = by; y < by + 16; ++y) {
            uint8_t *row = frame->data[0] + y * frame->linesize[0];
            std::memset(row + bx * bytes, 0x41, 3 * bytes);
            std::memset(row + (bx + 13) * bytes, 0x41, 3 * bytes);
        }
        if (c.cropTop || c.cropLeft) {
            frame->crop_top = size_t(c.cropTop);
            frame->crop_left = size_t(c.cropLeft);
            ASSERT_GE(av_frame_apply_cropping(frame.get(), AV_FRAME_CROP_UNALIGNED), 0);
        }
        EXPECT_TRUE(media::hasUndecodedParts(*frame)) << "block at " << bx << "," << by;
    }
}

// clang-format off
const Case cases[] = {
    { "whole_8bit",      AV_PIX_FMT_YUV420P,     true,  0, 0 },
    { "probe_rows_8bit", AV_PIX_FMT_YUV420P,     false, 0, 0 },
    { "whole_10bit",     AV_PIX_FMT_YUV420P10LE, true,  0, 0 },
    { "probe_rows_10bit",AV_PIX_FMT_YUV420P10LE, false, 0, 0 },
    { "cropped",         AV_PIX_FMT_YUV420P,     true,  8, 4 },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Marks, UndecodedParts, ::testing::ValuesIn(cases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
