// SPDX-License-Identifier: GPL-3.0-or-later
// The frame index on its own, built by its builder: times and positions by
// time, start points, and identification of decoded pictures.

#include "frame_index.h"

#include <gtest/gtest.h>

namespace {

using media::FrameIndexBuilder;
using media::StartPoint;

// Frames at 0, 10, 20, ... in a 1/100 s time base (10 fps), packets at
// 1000, 1100, ...; start points at frames 0 and 5 (given in file order).
media::IndexPtr tenFrames()
{
    FrameIndexBuilder b({ 1, 100 });
    for (int64_t i = 0; i < 10; ++i)
        b.addFrame(500 + 10 * i, 1000 + 100 * i);
    b.setLastDuration(10);
    b.addStart({ 1500, 540, 550, 5, false });
    b.addStart({ 1000, 490, 500, 0, false });
    return b.build();
}

TEST(FrameIndex, TimesAndFramesByTime)
{
    media::IndexPtr index = tenFrames();
    ASSERT_EQ(index->count(), 10);
    EXPECT_DOUBLE_EQ(index->timeOf(0), 0.0);
    EXPECT_DOUBLE_EQ(index->timeOf(3), 0.3);
    EXPECT_DOUBLE_EQ(index->timeOf(99), 0.9); // clamped
    EXPECT_DOUBLE_EQ(index->duration(), 1.0);
    struct Case
    {
        double seconds;
        int64_t frame;
    };
    const Case cases[] = {
        { -1, 0 },
        { 0, 0 },
        { 0.3, 3 },
        { 0.3 - 0.5e-6, 3 }, // within the tolerance
        { 0.3 - 2e-6, 2 },
        { 0.35, 3 },
        { 0.9, 9 },
        { 50, 9 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(index->frameAt(c.seconds), c.frame) << c.seconds << " s";
}

TEST(FrameIndex, StartPointsOrderedOnePerAnchor)
{
    media::IndexPtr index = tenFrames();
    ASSERT_EQ(index->starts().size(), 2u);
    EXPECT_EQ(index->startFor(0).anchor, 0);
    EXPECT_EQ(index->startFor(4).anchor, 0);
    EXPECT_EQ(index->startFor(5).pos, 1500);
    EXPECT_EQ(index->startFor(9).anchor, 5);

    // Of two start points with one anchor the later is kept; without one at
    // frame 0 the head of the file is the first.
    FrameIndexBuilder b({ 1, 100 });
    for (int64_t i = 0; i < 10; ++i)
        b.addFrame(10 * i, -1);
    b.addStart({ 300, 30, 30, 3, false });
    b.addStart({ 310, 30, 30, 3, false });
    b.setHead({ 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0, true });
    media::IndexPtr headed = b.build();
    ASSERT_EQ(headed->starts().size(), 2u);
    EXPECT_TRUE(headed->startFor(2).fileStart);
    EXPECT_EQ(headed->startFor(3).pos, 310);
}

TEST(FrameIndex, IdentifiesOnlyByUniqueKeys)
{
    FrameIndexBuilder b({ 1, 100 });
    b.addFrame(0, 100);
    b.addFrame(10, 200); // frames 1 and 2 came from one packet
    b.addFrame(20, 200);
    b.addFrame(30, 300, false); // its timestamp was made up: it identifies nothing
    media::IndexPtr index = b.build();
    EXPECT_EQ(index->identify(100, AV_NOPTS_VALUE), 0);
    EXPECT_EQ(index->identify(200, AV_NOPTS_VALUE), -1);
    EXPECT_EQ(index->identify(200, 20), 2); // the timestamp tells them apart
    EXPECT_EQ(index->identify(-1, 10), 1);
    EXPECT_EQ(index->identify(300, AV_NOPTS_VALUE), 3);
    EXPECT_EQ(index->identify(-1, 30), -1);
    EXPECT_EQ(index->identify(999, 999), -1);
    EXPECT_TRUE(index->packetsIdentifyFrames());
}

TEST(FrameIndex, BuiltByDecodingOrProvisionalPacketsDoNotIdentifyFrames)
{
    for (bool decoded : { true, false }) {
        FrameIndexBuilder b({ 1, 25 });
        b.addFrame(0, 0);
        if (decoded)
            b.setDecoded();
        else
            b.setProvisional();
        media::IndexPtr index = b.build();
        EXPECT_FALSE(index->packetsIdentifyFrames());
        EXPECT_EQ(index->decoded(), decoded);
        EXPECT_EQ(index->provisional(), !decoded);
    }
}

} // namespace
