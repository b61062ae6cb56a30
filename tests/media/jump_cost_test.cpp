// SPDX-License-Identifier: GPL-3.0-or-later
// A jump is decoded once, and only as far as its frame needs: from the start
// point before it up to the frame, leaving out the pictures before it that
// nothing refers to. Its picture is the one a sequential decode gives, pixel
// for pixel. On open GOPs (H.264, MPEG-2) and intra refresh, whose seeks
// make the decoder mend references to pictures before the start point.

#include "test_support.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <vector>

namespace {

struct JumpClip
{
    const char *file;
    const char *what;
    // The frames of a GOP that nothing refers to are left out on the way to
    // its last frames; not so after an intra refresh, whose pictures are
    // clean only once every frame since the recovery point is decoded.
    bool leavesOut;
    // Start points the decode may have to go back: two where a refresh
    // spans the stretch between them, so that a frame of one stretch needs
    // the one before.
    int startsBack;
};

const JumpClip jumpClips[] = {
    { "open_gop.ts", "H.264 transport stream, open GOPs", true, 1 },
    { "h264_bframes.mp4", "H.264 MP4, open GOPs", true, 1 },
    { "damage_source.mpg", "MPEG-2 program stream, open GOPs", true, 1 },
    // Small pictures share packets, so most frames' packets name none of
    // them: nothing can be left out. Its first numbers are only near until
    // the exact index is in.
    { "plain.mpg", "MPEG-2 program stream, several pictures a packet", false, 1 },
    { "hevc.mp4", "HEVC MP4, clean random access with leading pictures", true, 1 },
    { "intra_refresh.ts", "H.264 transport stream, periodic intra refresh", false, 2 },
    { "intra_refresh.mp4", "H.264 MP4, periodic intra refresh", false, 2 },
};

void PrintTo(const JumpClip &clip, std::ostream *os)
{
    *os << clip.file << " (" << clip.what << ")";
}

class JumpCost : public ::testing::TestWithParam<JumpClip>
{
};

// The start points of the clip, from the index.
std::vector<int64_t> startPoints(const media::Engine &engine)
{
    std::vector<int64_t> starts;
    for (int64_t n = 0; n < engine.frameCount(); ++n) {
        if (engine.isStartPoint(n))
            starts.push_back(n);
    }
    return starts;
}

TEST_P(JumpCost, DecodesOnceOnlyWhatItsFrameNeeds)
{
    const std::string path = fixture(GetParam().file);
    const Reference ref = decodeSequentially(path);
    std::vector<int64_t> starts;
    {
        media::Engine probe;
        probe.open(path);
        ASSERT_TRUE(probe.waitIndexComplete(stuckMs));
        ASSERT_EQ(probe.frameCount(), int64_t(ref.checksums.size()));
        starts = startPoints(probe);
    }
    ASSERT_GE(starts.size(), 3u);
    // Into every stretch between two start points that a jump reaches by a
    // seek (not the first; not the last, where the drain at the end of the
    // file gives out every picture still held at once), a few frames before
    // the next start point: deep, and for an open GOP among the pictures
    // that its next intra picture leads. A fresh engine each time, so that
    // nothing is cached or learned. The jump comes once the engine has done
    // what it does after open (the first frame and the prefetch after it),
    // so that it never meets a decode still running forward from there.
    const size_t back = size_t(GetParam().startsBack);
    for (size_t i = back; i + 2 < starts.size(); ++i) {
        const int64_t target = starts[i + 1] - 3;
        const int64_t from = starts[i + 1 - back];
        SCOPED_TRACE("frame " + std::to_string(target));
        media::Engine engine;
        engine.open(path);
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
        ASSERT_TRUE(engine.waitIdle(stuckMs));
        media::FramePtr f = engine.waitFrame(target, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->index(), target);
        EXPECT_EQ(checksumOf(*f), ref.checksums[size_t(target)]);
        const media::EngineStats stats = engine.stats();
        // Nothing in a clean clip is decoded a second time, this jump or before.
        EXPECT_EQ(stats.lastAnswerRunsRedone, 0);
        EXPECT_EQ(stats.runsRedoneExactly, 0);
        const int64_t frames = target - from + 1;
        EXPECT_GE(stats.lastAnswerPictures, 1);
        if (GetParam().leavesOut) {
            EXPECT_LT(stats.lastAnswerPictures, frames);
        } else {
            EXPECT_LE(stats.lastAnswerPictures, frames);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, JumpCost, ::testing::ValuesIn(jumpClips), NamedByFile());

// The pictures the decoder gave for a jump to frame n, on a fresh engine.
int64_t picturesForJump(const std::string &path, int64_t n)
{
    media::Engine engine;
    engine.open(path);
    EXPECT_TRUE(engine.waitIndexComplete(stuckMs));
    EXPECT_TRUE(engine.waitIdle(stuckMs));
    media::FramePtr f = engine.waitFrame(n, stuckMs);
    EXPECT_TRUE(f && f->index() == n) << "frame " << n;
    return engine.stats().lastAnswerPictures;
}

// MPEG-2 decodes a B-frame after the picture after it that it refers to,
// and reports that picture's damage while decoding it: a jump to the first
// B-frame of a pair is answered as soon as the decoder gives it, with no
// more pictures than a jump to the P-frame after the pair, whose B-frames
// are left out. Waiting for the P-frame to come out costs two pictures more.
TEST(JumpCost, MpegBFrameIsAnsweredBeforeThePicturesAfterIt)
{
    const std::string path = fixture("damage_source.mpg");
    std::vector<AVPictureType> types;
    {
        media::Engine walk;
        walk.open(path);
        ASSERT_TRUE(walk.waitIndexComplete(stuckMs));
        for (int64_t n = 0; n < walk.frameCount(); ++n) {
            media::FramePtr f = walk.waitFrame(n, stuckMs);
            ASSERT_TRUE(f);
            types.push_back(f->avFrame()->pict_type);
        }
    }
    int pairs = 0;
    // Past the first GOP, which a jump reaches without a seek.
    for (size_t n = 14; n + 2 < types.size() && pairs < 3; ++n) {
        if (types[n] != AV_PICTURE_TYPE_B || types[n + 1] != AV_PICTURE_TYPE_B
            || types[n + 2] != AV_PICTURE_TYPE_P)
            continue;
        ++pairs;
        EXPECT_LE(picturesForJump(path, int64_t(n)), picturesForJump(path, int64_t(n + 2)))
            << "frame " << n;
    }
    EXPECT_EQ(pairs, 3);
}

} // namespace
