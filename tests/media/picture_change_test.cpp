// SPDX-License-Identifier: GPL-3.0-or-later
// How far two pictures differ (frame_gaps.h), against the rule written out
// plainly: per 16 x 16 block the mean brightness difference less half the
// mean gradient, the largest over the picture; and whether the second
// repeats the first. Pictures are drawn here, so that each case puts its
// change where a shortcut of the scan would miss it.
#include "frame_gaps.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Brightness sample (x, y) of picture `which` (0 the first, 1 the second), 0..255.
using Draw = std::function<int(int which, int x, int y)>;

media::FramePtr drawPicture(
    AVPixelFormat format, int width, int height, int which, const Draw &draw)
{
    AVFrame *f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f, 0) < 0) {
        av_frame_free(&f);
        return nullptr;
    }
    const bool tenBits = format == AV_PIX_FMT_YUV420P10LE;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = std::clamp(draw(which, x, y), 0, 255);
            if (tenBits)
                reinterpret_cast<uint16_t *>(f->data[0] + y * f->linesize[0])[x] = uint16_t(v << 2);
            else
                f->data[0][y * f->linesize[0] + x] = uint8_t(v);
        }
    // The colour planes hold no brightness: flat grey.
    for (int plane = 1; plane < 3 && f->data[plane]; ++plane)
        for (int y = 0; y < (height + 1) / 2; ++y)
            for (int x = 0; x < (width + 1) / 2; ++x) {
                if (tenBits)
                    reinterpret_cast<uint16_t *>(f->data[plane] + y * f->linesize[plane])[x] = 512;
                else
                    f->data[plane][y * f->linesize[plane] + x] = 128;
            }
    return std::make_shared<const media::VideoFrame>(f, which, which / 25.0);
}

// The rule as the header states it, block by block, with nothing left out.
double changeByTheRule(int width, int height, const Draw &draw)
{
    const auto at = [&](int which, int x, int y) {
        return std::clamp(draw(which, std::min(x, width - 1), std::min(y, height - 1)), 0, 255);
    };
    double largest = 0;
    for (int y0 = 0; y0 < height; y0 += 16)
        for (int x0 = 0; x0 < width; x0 += 16) {
            double difference = 0, gradient = 0, pixels = 0;
            for (int y = y0; y < std::min(y0 + 16, height); ++y)
                for (int x = x0; x < std::min(x0 + 16, width); ++x) {
                    difference += std::abs(at(0, x, y) - at(1, x, y));
                    for (int which = 0; which < 2; ++which)
                        gradient += std::abs(at(which, x + 1, y) - at(which, x, y))
                            + std::abs(at(which, x, y + 1) - at(which, x, y));
                    ++pixels;
                }
            largest = std::max(largest, difference / pixels - 0.5 * gradient / (4 * pixels));
        }
    return largest;
}

// Noise of +-1 that differs between the two pictures, the same every run.
int noise(int which, int x, int y)
{
    return int((unsigned(x) * 7919u + unsigned(y) * 104729u + unsigned(which) * 1299709u) % 3u) - 1;
}

struct Case
{
    const char *name;
    Draw draw;
    bool repeat;
};

const Case cases[] = {
    { "the same picture", [](int, int x, int y) { return (x * 3 + y) % 200; }, true },
    { "coding noise everywhere", [](int w, int x, int y) { return 100 + noise(w, x, y); }, true },
    // Two levels more on a steep ramp: more than coding noise on a flat part,
    // within what the gradient allows here.
    { "a steep ramp two levels brighter", [](int w, int x, int) { return 3 * (x % 80) + 2 * w; },
        true },
    { "motion in the last, partial block",
        [](int w, int x, int y) { return 80 + noise(w, x, y) + (w && x >= 96 && y >= 64) * 40; },
        false },
    { "motion in the first block only",
        [](int w, int x, int y) { return 80 + (w && x < 8 && y < 8) * 60; }, false },
    { "a small change past coding noise",
        [](int w, int x, int y) { return 120 + (w && x >= 32 && x < 48 && y < 16) * 2; }, false },
    { "sensor noise on a still scene",
        [](int w, int x, int y) { return 120 + 3 * noise(w, x, y) + 2 * noise(w, y, x); }, false },
};

} // namespace

TEST(PictureChange, FollowsTheRuleAndJudgesRepeats)
{
    // 100 x 70: blocks of 16 that do not fill the picture at its right and bottom.
    constexpr int width = 100, height = 70;
    for (const AVPixelFormat format :
        { AV_PIX_FMT_YUV420P, AV_PIX_FMT_GRAY8, AV_PIX_FMT_YUV420P10LE })
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << av_get_pix_fmt_name(format));
            const media::FramePtr a = drawPicture(format, width, height, 0, c.draw);
            const media::FramePtr b = drawPicture(format, width, height, 1, c.draw);
            ASSERT_TRUE(a && b);
            EXPECT_NEAR(media::pictureChange(*a, *b), changeByTheRule(width, height, c.draw), 1e-9);
            EXPECT_EQ(media::repeatsPicture(*a, *b), c.repeat);
        }
}

TEST(PictureChange, PicturesThatCannotBeCompared)
{
    const Draw flat = [](int, int, int) { return 50; };
    const media::FramePtr small = drawPicture(AV_PIX_FMT_YUV420P, 32, 32, 0, flat);
    const media::FramePtr large = drawPicture(AV_PIX_FMT_YUV420P, 48, 32, 1, flat);
    const media::FramePtr grey = drawPicture(AV_PIX_FMT_GRAY8, 32, 32, 1, flat);
    EXPECT_LT(media::pictureChange(*small, *large), 0);
    EXPECT_LT(media::pictureChange(*small, *grey), 0);
    EXPECT_FALSE(media::repeatsPicture(*small, *large));
    EXPECT_TRUE(media::repeatsPicture(*small, *small));
}
