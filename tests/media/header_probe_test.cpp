// SPDX-License-Identifier: GPL-3.0-or-later
// The index of a file whose header describes its one video stream and its
// packets' timestamps (MP4) is read without the stream probe, which decodes
// pictures; it
// equals the index read after the probe in every frame, time, packet and
// start point. Files whose streams only their packets tell are probed.

#include "frame_index.h"
#include "media_input.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *file;
    bool headerOnly; // the header says all: nothing is decoded to open it
};

// clang-format off
const Case cases[] = {
    { "clip.mp4",               true },  // H.264 and sound
    { "h264_bframes.mp4",       true },
    { "hevc.mp4",               true },
    { "editlist.mp4",           true },  // starts later than its first packet
    { "gaps.mp4",               true },  // dropped and repeated frames
    { "rotated.mp4",            true },
    { "h264_flipped.mp4",       true },  // damaged: ordered by decoding
    { "damaged_first_key.mp4",  true },
    // Matroska's decoding timestamps follow from the probe's reorder delay.
    { "vfr.mkv",                false },
    { "h264_flipped.mkv",       false },
    { "plain.ts",               false }, // streams found from the packets
    { "mpeg2.mpg",              false },
    { "mpeg4_bframes.avi",      false },
};
// clang-format on

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.file;
}

class HeaderProbe : public ::testing::TestWithParam<Case>
{
};

TEST_P(HeaderProbe, TheIndexEqualsTheProbedOne)
{
    const media::MovieFilePtr file = media::MovieFile::open(fixture(GetParam().file));
    media::Interrupter interrupter;
    {
        // The probe decodes a picture to learn its pixel format; the header does not say it.
        media::FormatPtr fmt
            = media::openInput(file, &interrupter, media::StreamProbe::WhereHeaderLacks);
        const int video = media::findVideoStream(fmt.get());
        ASSERT_GE(video, 0);
        EXPECT_EQ(fmt->streams[video]->codecpar->format == AV_PIX_FMT_NONE, GetParam().headerOnly);
    }
    const media::IndexPtr header = media::buildFrameIndex(file, &interrupter, 2);
    const media::IndexPtr probed = media::buildFrameIndex(file, &interrupter, 2, {}, nullptr,
        media::DecodingPass::AsNeeded, media::StreamProbe::Always);

    ASSERT_EQ(header->count(), probed->count());
    EXPECT_EQ(av_cmp_q(header->timeBase(), probed->timeBase()), 0);
    EXPECT_EQ(header->lastDuration(), probed->lastDuration());
    EXPECT_EQ(header->decoded(), probed->decoded());
    EXPECT_EQ(header->damaged(), probed->damaged());
    EXPECT_EQ(header->byteSeek(), probed->byteSeek());
    for (int64_t n = 0; n < probed->count(); ++n) {
        ASSERT_EQ(header->timestamp(n), probed->timestamp(n)) << "frame " << n;
        ASSERT_EQ(header->packetPos(n), probed->packetPos(n)) << "frame " << n;
    }
    ASSERT_EQ(header->starts().size(), probed->starts().size());
    for (size_t i = 0; i < probed->starts().size(); ++i) {
        const media::StartPoint &a = header->starts()[i], &b = probed->starts()[i];
        EXPECT_EQ(a.anchor, b.anchor) << "start " << i;
        EXPECT_EQ(a.pos, b.pos) << "start " << i;
        EXPECT_EQ(a.dts, b.dts) << "start " << i;
        EXPECT_EQ(a.pts, b.pts) << "start " << i;
        EXPECT_EQ(a.fileStart, b.fileStart) << "start " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, HeaderProbe, ::testing::ValuesIn(cases), NamedByFile());

} // namespace
