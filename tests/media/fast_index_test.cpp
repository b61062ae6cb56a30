// SPDX-License-Identifier: GPL-3.0-or-later
// The index of program and transport streams found from their packets, with
// decoding only to check the head and the tail, equals the index a decoding
// pass over the whole stream gives: the same frames, timestamps, packets and
// start points. Timestamps that start again and packets the demuxer found
// damaged are decoded around; where the packets cannot prove the order (a
// picture's headers broken), the whole stream is decoded.

#include "frame_index.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *file;
    const char *what;
    bool fast; // found from the packets, decoding only to check them
    bool partOnly = false; // long enough that the checks decode only a part of it
};

const Case cases[] = {
    { "plain.ts", "H.264 transport stream, B-frames", true, true },
    { "plain.mpg", "MPEG-2 program stream, B-frames, timestamps missing on some packets", true,
        true },
    { "interlaced.ts", "interlaced H.264, timestamps wrapping", true },
    { "hevc.ts", "HEVC transport stream, B-frames", true },
    { "open_gop.ts", "H.264 open GOPs", true },
    { "intra_refresh.ts", "periodic intra refresh", true },
    { "intra_refresh_cut.ts", "cut in the middle of a refresh", true },
    { "mpeg2.mpg", "MPEG-2 program stream with sound", true },
    { "damage_source.mpg", "MPEG-2, noisy pictures", true },
    { "damaged_twice.mpg", "MPEG-2, a picture swallowed by damage", false },
    { "bad_damaged.ts", "transport stream with noise over its packets (decoded around it)", true },
    { "plain.avi", "MPEG-4 Part 2 AVI, B-frames", true, true },
    { "mpeg4_bframes.avi", "MPEG-4 Part 2 AVI, B-frames", true },
    { "tail_gop.avi", "MPEG-4 Part 2 AVI, its last keyframe just before the end", true },
    { "dropped.avi", "MPEG-4 Part 2 AVI that dropped frames", true },
    { "damage_source.avi", "MPEG-4 Part 2 AVI, noisy pictures", true },
    { "xvid_packed.avi", "packed B-frames (placeholder packets)", false },
    { "mjpeg.avi", "MJPEG AVI", false },
    { "joined.ts", "two transport streams joined, timestamps start again", true, true },
    { "joined.mpg", "two program streams joined, timestamps start again", true, true },
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.file << " (" << c.what << ")";
}

class FastIndex : public ::testing::TestWithParam<Case>
{
};

TEST_P(FastIndex, EqualsTheWholeStreamDecode)
{
    const media::MovieFilePtr path = media::MovieFile::open(fixture(GetParam().file));
    media::Interrupter interrupter;
    media::IndexStats fastCost, wholeCost;
    media::IndexPtr fast = media::buildFrameIndex(path, &interrupter, 2, {}, &fastCost);
    media::IndexPtr whole = media::buildFrameIndex(
        path, &interrupter, 2, {}, &wholeCost, media::DecodingPass::WholeStream);
    ASSERT_TRUE(wholeCost.wholeStreamDecoded);
    EXPECT_EQ(fastCost.wholeStreamDecoded, !GetParam().fast);
    if (GetParam().partOnly) {
        EXPECT_LT(fastCost.decodedFrames, whole->count());
    }

    ASSERT_EQ(fast->count(), whole->count());
    EXPECT_EQ(fast->lastDuration(), whole->lastDuration());
    EXPECT_EQ(fast->damaged(), whole->damaged());
    for (int64_t n = 0; n < whole->count(); ++n) {
        ASSERT_EQ(fast->timestamp(n), whole->timestamp(n)) << "frame " << n;
        ASSERT_EQ(fast->packetPos(n), whole->packetPos(n)) << "frame " << n;
    }
    ASSERT_EQ(fast->starts().size(), whole->starts().size());
    for (size_t i = 0; i < whole->starts().size(); ++i) {
        EXPECT_EQ(fast->starts()[i].anchor, whole->starts()[i].anchor) << "start " << i;
        EXPECT_EQ(fast->starts()[i].pos, whole->starts()[i].pos) << "start " << i;
    }
    // And the whole decode is what a plain sequential decode shows (where
    // damage swallowed pictures, their slots are kept).
    if (!whole->damaged()) {
        EXPECT_EQ(whole->count(), int64_t(decodeSequentially(path->path()).codes.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FastIndex, ::testing::ValuesIn(cases), NamedByFile());

// The checks of a clean stream decode a settled run at the head (checked
// at every packet, two frame threads behind) and the tail from the last
// keyframe that leaves a settled run before the end (40 frames for H.264,
// 16 for the MPEG-1/2/4 decoders, which hold back one picture at most; for
// MPEG-1/2 after the leading B-frames it drops), or from the last one 16 packets further
// back where that settles too late.
struct ChecksCase
{
    const char *file;
    int64_t mostFrames;
};

const ChecksCase checksCases[] = {
    // 600 frames, GOP 50: the last keyframe 50 frames before the end.
    { "plain.ts", (40 + 2) + (50 + 2) },
    // 600 frames, GOP 12: the tail from 16 + 16 packets before the end at most.
    { "plain.mpg", (16 + 2) + (32 + 12 + 2) },
    { "plain.avi", (16 + 2) + (32 + 12 + 2) },
    // 100 frames, GOP 42: the last keyframe 17 packets before the end; the
    // MPEG-4 decoder gives its leading B-frames too, so the tail is decoded
    // from there (the MPEG-1/2 decoder drops them: the one before).
    { "tail_gop.avi", (16 + 2) + (17 + 1) },
};

TEST(FastIndexChecks, DecodeOneSettledRunAtEachEnd)
{
    for (const ChecksCase &c : checksCases) {
        const media::MovieFilePtr file = media::MovieFile::open(fixture(c.file));
        media::Interrupter interrupter;
        media::IndexStats cost;
        media::buildFrameIndex(file, &interrupter, 2, {}, &cost);
        EXPECT_FALSE(cost.wholeStreamDecoded) << c.file;
        EXPECT_LE(cost.decodedFrames, c.mostFrames) << c.file;
    }
}

} // namespace

// The check of the head decodes the packets the scan kept, and reads the
// rest again with a fresh demuxer where they were not enough: kept or read
// again, the head decodes the same packets, and the index and what the
// checks decoded are the same whatever the scan kept (nothing, a few
// packets, or, for a clip shorter than a settled run, every packet).
TEST(FastIndexChecks, TheHeadIsTheSameKeptOrReadAgain)
{
    const char *files[]
        = { "plain.mpg", "plain.ts", "plain.avi", "joined.mpg", "first_key_source.mpg" };
    const int64_t kept[] = { 0, 16 << 10 };
    for (const char *name : files) {
        const media::MovieFilePtr file = media::MovieFile::open(fixture(name));
        media::Interrupter interrupter;
        media::IndexStats allKept;
        media::IndexPtr reference = media::buildFrameIndex(file, &interrupter, 2, {}, &allKept);
        for (const int64_t bytes : kept) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(bytes) + " bytes kept");
            media::IndexStats cost;
            media::IndexPtr index = media::buildFrameIndex(file, &interrupter, 2, {}, &cost,
                media::DecodingPass::AsNeeded, media::StreamProbe::WhereHeaderLacks, bytes);
            EXPECT_EQ(cost.wholeStreamDecoded, allKept.wholeStreamDecoded);
            EXPECT_EQ(cost.decodedFrames, allKept.decodedFrames);
            ASSERT_EQ(index->count(), reference->count());
            for (int64_t n = 0; n < reference->count(); ++n) {
                ASSERT_EQ(index->timestamp(n), reference->timestamp(n)) << "frame " << n;
                ASSERT_EQ(index->packetPos(n), reference->packetPos(n)) << "frame " << n;
            }
            ASSERT_EQ(index->starts().size(), reference->starts().size());
        }
    }
}
