// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged clips show one picture per slot: every slot is answered with a
// picture, the same one however it is reached (stepping forward, stepping
// back, jumping) and in every session. A clip whose first keyframe is
// damaged has no clean picture to repeat before it; HEVC with flipped bits
// in a transport stream leaves parts of pictures undecoded without a flag;
// a transport stream with a run of packets cut out swallows whole pictures.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The checksum of every frame, asked for in `order`.
std::vector<std::string> checksumsIn(media::Engine &engine, const std::vector<int64_t> &order)
{
    std::vector<std::string> sums(order.size());
    for (int64_t n : order) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        if (!f) {
            ADD_FAILURE() << "frame " << n << " was not answered";
            return {};
        }
        EXPECT_EQ(f->index(), n);
        sums[size_t(n)] = checksumOf(*f);
    }
    return sums;
}

// The frames whose checksums differ, for the failure message.
std::string framesThatDiffer(const std::vector<std::string> &a, const std::vector<std::string> &b)
{
    std::string frames;
    for (size_t n = 0; n < std::min(a.size(), b.size()); ++n) {
        if (a[n] != b[n])
            frames += " " + std::to_string(n) + " (" + a[n].substr(0, 6) + "/" + b[n].substr(0, 6)
                + ")";
    }
    return "frames that differ:" + frames;
}

struct Damaged
{
    const char *file;
    // The damage swallows no picture: as many slots as the sequential decode gives.
    bool countAsDecoded;
    int sessions = 10;
    // Every path gives the same picture. HEVC with flipped bits does not yet:
    // frame threads hand out pictures whose damage the decoder never reports,
    // and those differ from one decode to the next; its slots are still all
    // answered, in the same number every session.
    bool samePictureEveryPath = true;
};

class DamagedPaths : public ::testing::TestWithParam<Damaged>
{
};

TEST_P(DamagedPaths, EverySlotShowsOnePicture)
{
    const Damaged &c = GetParam();
    const std::string path = fixture(c.file);
    int64_t expected = c.countAsDecoded ? int64_t(decodeSequentially(path).codes.size()) : -1;
    std::vector<std::string> first;
    for (int session = 0; session < c.sessions; ++session) {
        media::Engine engine;
        engine.open(path);
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
        const int64_t count = engine.frameCount();
        if (expected < 0)
            expected = count; // the first session's
        ASSERT_EQ(count, expected) << "session " << session;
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
        const std::vector<std::string> walked[] = { checksumsIn(engine, forward),
            checksumsIn(engine, back), checksumsIn(engine, jumps) };
        const char *names[] = { "forward", "back", "jumps" };
        for (int w = 0; w < 3; ++w) {
            // Every slot of every walk is answered with a picture.
            ASSERT_EQ(int64_t(walked[w].size()), count)
                << "session " << session << ", " << names[w];
            if (c.samePictureEveryPath) {
                EXPECT_EQ(walked[w], first) << "session " << session << ", " << names[w] << ", "
                                            << framesThatDiffer(walked[w], first);
            }
        }
        if (c.samePictureEveryPath) {
            EXPECT_EQ(sums, first)
                << "session " << session << ", " << framesThatDiffer(sums, first);
        }
    }
}

const Damaged damaged[] = {
    { "damaged_first_key.mp4", true },
    { "damaged_first_key.ts", true },
    { "damaged_first_key.mkv", true },
    { "damaged_first_key.avi", true },
    { "damaged_first_key.nut", true },
    { "damaged_first_key.mpg", true },
    { "hevc_flipped.ts", false },
    { "hevc_flipped.mkv", false },
    { "hevc_flipped.mp4", false },
    { "h264_flipped.mkv", false },
    { "h264_flipped.mp4", false },
    // 300 frames: three sessions walk them each way.
    { "dropped_run_45.ts", false, 3 },
};

INSTANTIATE_TEST_SUITE_P(Clips, DamagedPaths, ::testing::ValuesIn(damaged),
    [](const auto &info) { return nameOfFile(info.param.file); });

// The clip whose first keyframe is damaged keeps the rate and length it was
// made with (10 frames at 25 fps) in every container: the frames the decoder
// hands out without a timestamp, or with the damaged packet's, are timed by
// the steps of the others, not by packet durations that can count half frames
// (AVI of H.264 with B-frames) nor by a rate the container gets wrong.
class DamagedStartTiming : public ::testing::TestWithParam<const char *>
{
};

TEST_P(DamagedStartTiming, KeepsTheClipsRateAndLength)
{
    constexpr int64_t frames = 10;
    constexpr double fps = 25;
    media::Engine engine;
    engine.open(fixture(GetParam()));
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    ASSERT_EQ(engine.frameCount(), frames);
    EXPECT_NEAR(engine.duration(), frames / fps, 1e-6);
    EXPECT_NEAR(engine.info().fps, fps, 1e-6);
    for (int64_t n = 0; n < frames; ++n)
        EXPECT_NEAR(engine.frameTime(n), n / fps, 1e-6) << "frame " << n;
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedStartTiming,
    ::testing::Values("damaged_first_key.mp4", "damaged_first_key.ts", "damaged_first_key.mkv",
        "damaged_first_key.avi", "damaged_first_key.nut", "damaged_first_key.mpg"),
    [](const auto &info) { return nameOfFile(info.param); });

} // namespace
