// SPDX-License-Identifier: GPL-3.0-or-later
// The table of what indexing and seeking must know of each container.

#include "container_quirks.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

media::ContainerQuirks quirksOfDemuxer(const char *name)
{
    const AVInputFormat *format = av_find_input_format(name);
    EXPECT_NE(format, nullptr) << name;
    AVFormatContext *fmt = avformat_alloc_context();
    fmt->iformat = format;
    const media::ContainerQuirks quirks = media::quirksOf(fmt);
    fmt->iformat = nullptr;
    avformat_free_context(fmt);
    return quirks;
}

TEST(ContainerQuirks, EachDemuxer)
{
    struct Case
    {
        const char *demuxer;
        bool timestampsGiveOrder, seeksByBytes, decodesFromPackets;
    };
    // clang-format off
    const Case cases[] = {
        { "mp4", true, false, false }, // FFmpeg's "mov,mp4,m4a,3gp,3g2,mj2"
        { "matroska", true, false, false }, // "matroska,webm"
        { "mpeg", false, true, true },
        { "mpegts", false, true, true },
        { "avi", false, false, true },
        { "flv", false, false, false },
        { "mpegvideo", false, false, false }, // a raw stream, not a program stream
    };
    // clang-format on
    for (const Case &c : cases) {
        const media::ContainerQuirks q = quirksOfDemuxer(c.demuxer);
        EXPECT_EQ(q.timestampsGiveOrder, c.timestampsGiveOrder) << c.demuxer;
        EXPECT_EQ(q.seeksByBytes, c.seeksByBytes) << c.demuxer;
        EXPECT_EQ(q.decodesFromPackets, c.decodesFromPackets) << c.demuxer;
    }
}

} // namespace
