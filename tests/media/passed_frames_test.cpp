// SPDX-License-Identifier: GPL-3.0-or-later
// The frames passed on the way (passed_frames.h): which are there, which
// comes after a frame, and what dropping up to a frame leaves, for steps of
// one size and of changing sizes, and once there are too many stretches.
#include "passed_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The frames the set holds, read back through its own questions.
std::vector<int64_t> framesOf(const media::PassedFrames &passed)
{
    std::vector<int64_t> frames;
    for (int64_t n = passed.first(); n >= 0; n = passed.firstAfter(n))
        frames.push_back(n);
    return frames;
}

struct Case
{
    const char *what;
    std::vector<int64_t> added;
    size_t stretches; // after adding them all
};

const Case cases[] = {
    { "steps of one", { 5, 6, 7, 8, 9, 10, 11 }, 1 },
    { "steps of three", { 4, 7, 10, 13, 16 }, 1 },
    { "steps of 2.5, rounded", { 10, 12, 15, 17, 20, 22, 25 }, 4 },
    { "a step of one after steps of four", { 0, 4, 8, 12, 13, 14, 15 }, 2 },
    { "one frame", { 42 }, 1 },
    { "frames added again or below are left out", { 3, 5, 5, 4, 7, 9 }, 1 },
};

} // namespace

TEST(PassedFrames, HoldWhatWasAddedAsFewStretches)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        media::PassedFrames passed;
        std::set<int64_t> expected;
        for (const int64_t n : c.added) {
            if (expected.empty() || n > *expected.rbegin())
                expected.insert(n);
            passed.add(n, 100);
        }
        EXPECT_EQ(passed.stretches(), c.stretches);
        EXPECT_EQ(framesOf(passed), std::vector<int64_t>(expected.begin(), expected.end()));
        EXPECT_EQ(passed.first(), *expected.begin());
        EXPECT_EQ(passed.last(), *expected.rbegin());
        for (int64_t n = 0; n <= *expected.rbegin() + 1; ++n) {
            EXPECT_EQ(passed.contains(n), expected.count(n) > 0) << n;
            const auto after = expected.upper_bound(n);
            EXPECT_EQ(passed.firstAfter(n), after == expected.end() ? -1 : *after) << n;
        }
        // Dropping up to each frame in turn leaves exactly those above it.
        for (int64_t upTo = *expected.begin() - 1; upTo <= *expected.rbegin(); ++upTo) {
            media::PassedFrames left = passed;
            left.dropUpTo(upTo);
            const std::vector<int64_t> above(expected.upper_bound(upTo), expected.end());
            EXPECT_EQ(framesOf(left), above) << "up to " << upTo;
            EXPECT_EQ(left.empty(), above.empty());
        }
    }
}

// Steps of changing size make a stretch each: past the most kept, every
// second stretch goes, the first stays, and what is left spans the way.
TEST(PassedFrames, TooManyStretchesAreThinnedOutNotCutShort)
{
    media::PassedFrames passed;
    int64_t n = 100;
    for (int i = 0; i < 20; ++i) {
        passed.add(n, 8);
        n += 2 + i % 2 * 5; // steps of 2 and 7 in turn: a stretch of two frames each
    }
    EXPECT_LE(passed.stretches(), 8u);
    EXPECT_EQ(passed.first(), 100);
    EXPECT_EQ(passed.last(), n - 2 - 19 % 2 * 5);
    const std::vector<int64_t> frames = framesOf(passed);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    EXPECT_GT(frames.size(), 2u);
}
