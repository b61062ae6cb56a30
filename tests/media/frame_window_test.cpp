// The window around the target on its own: how much is kept and fetched on
// either side, and when decoding on beats a seek.

#include "frame_window.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameWindow, SizedByDirectionAndCapacity)
{
    struct Case
    {
        int direction;
        int64_t capacity;
        media::FrameWindow expected; // around target 1000
    };
    const Case cases[] = {
        // Backwards: most of the capacity behind, some kept ahead.
        { -1, 100, { 940, 1030, 60, 0 } },
        // Forwards: ahead, at most 48 frames; half the capacity kept behind.
        { 1, 100, { 950, 1030, 0, 30 } },
        { 1, 1000, { 500, 1048, 0, 48 } },
        // A tiny cache is sized as one of 8 frames.
        { -1, 2, { 996, 1002, 4, 0 } },
        { 1, 0, { 996, 1002, 0, 2 } },
    };
    for (const Case &c : cases) {
        media::FrameWindow w = media::windowFor(1000, c.direction, c.capacity);
        SCOPED_TRACE(
            testing::Message() << "direction " << c.direction << " capacity " << c.capacity);
        EXPECT_EQ(w.keepFrom, c.expected.keepFrom);
        EXPECT_EQ(w.keepTo, c.expected.keepTo);
        EXPECT_EQ(w.behind, c.expected.behind);
        EXPECT_EQ(w.ahead, c.expected.ahead);
    }
}

TEST(FrameWindow, DecodingOnBeatsASeekOnlyWithinReach)
{
    // Start points every 30 frames.
    media::FrameIndexBuilder b({ 1, 30 });
    for (int64_t i = 0; i < 120; ++i)
        b.addFrame(i, -1);
    for (int64_t a : { 0, 30, 60, 90 })
        b.addStart({ -1, a, a, a, a == 0 });
    media::IndexPtr index = b.build();
    EXPECT_TRUE(media::reachableForward(10, 20, *index)); // same group
    EXPECT_TRUE(media::reachableForward(25, 40, *index)); // its start point just ahead
    EXPECT_FALSE(media::reachableForward(10, 40, *index)); // a seek to 30 is sooner
    EXPECT_FALSE(media::reachableForward(20, 20, *index)); // not ahead
    EXPECT_FALSE(media::reachableForward(-1, 5, *index)); // just seeked: nothing decoded
}

} // namespace
