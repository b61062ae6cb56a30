// SPDX-License-Identifier: GPL-3.0-or-later
// A clip whose first keyframe is damaged has no clean picture to repeat
// before it: every slot is still answered with a picture, the same one
// however it is reached (stepping forward, stepping back, jumping) and in
// every session.

#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int waitMs = 30000;
constexpr int sessions = 10;

// The checksum of every frame, asked for in `order`.
std::vector<std::string> checksumsIn(media::Engine &engine, const std::vector<int64_t> &order)
{
    std::vector<std::string> sums(order.size());
    for (int64_t n : order) {
        media::FramePtr f = engine.waitFrame(n, waitMs);
        if (!f) {
            ADD_FAILURE() << "frame " << n << " was not answered";
            return {};
        }
        EXPECT_EQ(f->index(), n);
        sums[size_t(n)] = checksumOf(*f);
    }
    return sums;
}

class DamagedFirstKeyframe : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DamagedFirstKeyframe, EverySlotShowsOnePicture)
{
    const std::string path = fixture(GetParam());
    const int64_t expected = int64_t(decodeSequentially(path).codes.size());
    std::vector<std::string> first;
    for (int session = 0; session < sessions; ++session) {
        media::Engine engine;
        engine.open(path);
        ASSERT_TRUE(engine.waitIndexComplete(waitMs));
        const int64_t count = engine.frameCount();
        ASSERT_EQ(count, expected);
        std::vector<int64_t> forward, back, jumps;
        for (int64_t n = 0; n < count; ++n) {
            forward.push_back(n);
            back.push_back(count - 1 - n);
            // Every frame once, each far from the one before.
            jumps.push_back((n * 7 + count / 2) % count);
        }
        // Sessions begin on different paths, so that no path only meets
        // pictures another one left in the cache.
        const int path = session % 3;
        const std::vector<int64_t> &opening = path == 0 ? forward : path == 1 ? back : jumps;
        const std::vector<std::string> sums = checksumsIn(engine, opening);
        ASSERT_EQ(int64_t(sums.size()), count);
        if (first.empty())
            first = sums;
        EXPECT_EQ(sums, first) << "session " << session;
        EXPECT_EQ(checksumsIn(engine, forward), first) << "session " << session << ", forward";
        EXPECT_EQ(checksumsIn(engine, back), first) << "session " << session << ", back";
        EXPECT_EQ(checksumsIn(engine, jumps), first) << "session " << session << ", jumps";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedFirstKeyframe,
    ::testing::Values("damaged_first_key.mp4", "damaged_first_key.ts", "damaged_first_key.mkv",
        "damaged_first_key.avi", "damaged_first_key.nut", "damaged_first_key.mpg"),
    [](const auto &info) { return nameOfFile(info.param); });

} // namespace
