// SPDX-License-Identifier: GPL-3.0-or-later
// Periodic intra refresh whose last refresh does not complete before the end
// of the clip: the frames after the last recovery point are reached from the
// recovery point before it, as the sequential decode reaches them, by a jump
// in a fresh session, by a walk back and by jumps in one session.

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Frame 270 carries the last recovery point; its refresh would end at 360.
constexpr int64_t lastRefresh = 270;

class IntraRefreshTail : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        path = fixture(GetParam());
        ref = decodeSequentially(path);
        ASSERT_GT(int64_t(ref.checksums.size()), lastRefresh);
    }
    void expectFrame(media::Engine &engine, int64_t n, const char *how)
    {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f) << how << ": frame " << n;
        EXPECT_EQ(checksumOf(*f), ref.checksums[size_t(n)]) << how << ": frame " << n;
    }
    std::string path;
    Reference ref;
};

TEST_P(IntraRefreshTail, EveryPathShowsTheSequentialDecode)
{
    const int64_t count = int64_t(ref.checksums.size());
    for (int64_t n = lastRefresh; n < count; ++n) {
        media::Engine fresh;
        fresh.open(path);
        ASSERT_TRUE(fresh.waitIndexComplete(stuckMs));
        ASSERT_EQ(fresh.frameCount(), count);
        expectFrame(fresh, n, "a fresh session");
    }
    media::Engine engine;
    engine.open(path);
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    for (int64_t n = count - 1; n >= lastRefresh - 20; --n)
        expectFrame(engine, n, "walking back");
    for (int64_t n : { count - 1, lastRefresh, int64_t(100), lastRefresh + 15, int64_t(0),
             lastRefresh + 1, count - 2 })
        expectFrame(engine, n, "jumping");
}

INSTANTIATE_TEST_SUITE_P(Clips, IntraRefreshTail,
    ::testing::Values("intra_refresh_tail.ts", "intra_refresh_tail.mp4", "intra_refresh_tail.mkv"),
    [](const auto &info) { return nameOfFile(info.param); });

} // namespace
