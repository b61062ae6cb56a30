// SPDX-License-Identifier: GPL-3.0-or-later
// Every format of the matrix: the frame count equals what a sequential decode
// gives, and frames asked for by number or by time, first, last, random and
// walking backwards, are exactly the ones the numbers say. Damaged clips keep
// the numbers and times of their undamaged source, and every frame shows one
// picture however it is reached.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <random>

namespace {

struct Clip
{
    const char *file;
    const char *what;
    // Every encoded frame kept, so the drawn numbers run 0, 1, 2...; the
    // Xvid encoder drops and repeats a few, a recording may drop some, and
    // there only the sequential decode says which frame is which.
    bool consecutive = true;
};

const Clip clips[] = {
    { "h264_bframes.mp4", "H.264 MP4, B-frames, open GOP" },
    { "vfr.mkv", "H.264 MKV, variable frame rate" },
    { "mpeg2.mpg", "MPEG-2 program stream" },
    { "mpeg4_bframes.avi", "MPEG-4 Part 2 AVI with B-frames" },
    { "xvid_packed.avi", "MPEG-4 Part 2 AVI with packed B-frames (placeholder packets)", false },
    { "mjpeg.avi", "MJPEG AVI (intra only)" },
    { "dropped.avi", "MPEG-4 Part 2 AVI that dropped five frames", false },
    { "vp9.webm", "VP9 WebM with invisible frames" },
    { "realvideo.rm", "RealVideo 2 in RealMedia" },
    { "hevc.mp4", "HEVC MP4 with B-frames" },
    { "editlist.mp4", "MP4 cut mid-GOP by stream copy (edit list)" },
    { "interlaced.ts", "interlaced H.264 transport stream, timestamps wrapping" },
    { "clip.mp4", "the everyday clip, with sound" },
    { "intra_refresh.ts", "H.264 transport stream, periodic intra refresh (recovery points only)" },
    { "intra_refresh.mp4", "H.264 MP4, periodic intra refresh (recovery points only)" },
    { "intra_refresh_cut.ts", "intra refresh transport stream cut in the middle of a refresh" },
    { "open_gop.ts", "H.264 transport stream, open GOPs (recovery points only)" },
};

void PrintTo(const Clip &clip, std::ostream *os)
{
    *os << clip.file << " (" << clip.what << ")";
}

class FormatMatrix : public ::testing::TestWithParam<Clip>
{
protected:
    void SetUp() override
    {
        path = fixture(GetParam().file);
        ref = decodeSequentially(path);
        ASSERT_FALSE(ref.codes.empty());
        // The fixture itself: consecutive numbers, so a wrong frame cannot hide.
        for (size_t i = 0; GetParam().consecutive && i < ref.codes.size(); ++i)
            ASSERT_EQ(ref.codes[i], ref.codes[0] + int(i)) << "reference frame " << i;
        engine.open(path);
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    }

    void expectFrame(int64_t n, const char *how)
    {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f) << how << " frame " << n << " timed out";
        EXPECT_EQ(f->index(), n) << how;
        EXPECT_EQ(codeOf(*f), ref.codes[size_t(n)]) << how << " frame " << n;
    }

    std::string path;
    Reference ref;
    media::Engine engine;
};

TEST_P(FormatMatrix, CountMatchesSequentialDecode)
{
    EXPECT_EQ(engine.frameCount(), int64_t(ref.codes.size()));
    EXPECT_GT(engine.duration(), engine.frameTime(engine.frameCount() - 1));
}

TEST_P(FormatMatrix, FirstLastAndRandomFramesAreExact)
{
    const int64_t count = engine.frameCount();
    ASSERT_EQ(count, int64_t(ref.codes.size()));
    expectFrame(0, "first");
    expectFrame(count - 1, "last");
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> any(0, count - 1);
    for (int i = 0; i < 25; ++i)
        expectFrame(any(random), "random");
}

TEST_P(FormatMatrix, BackwardWalkIsExact)
{
    const int64_t count = engine.frameCount();
    ASSERT_EQ(count, int64_t(ref.codes.size()));
    for (int64_t n = count - 1; n >= std::max<int64_t>(0, count - 45); --n)
        expectFrame(n, "backward");
    // And across the start of the clip.
    for (int64_t n = 12; n >= 0; --n)
        expectFrame(n, "backward to start");
}

TEST_P(FormatMatrix, PositionsByTimeAreExact)
{
    const int64_t count = engine.frameCount();
    ASSERT_EQ(count, int64_t(ref.codes.size()));
    for (int64_t n = 0; n < count; ++n) {
        double t = engine.frameTime(n);
        if (!std::isnan(ref.times[size_t(n)])) {
            EXPECT_NEAR(t, ref.times[size_t(n)], 1e-6) << "time of frame " << n;
        }
        // Typing a frame's own time shows that frame; a little less shows the one before.
        EXPECT_EQ(engine.frameAtTime(t), n);
        EXPECT_EQ(engine.frameAtTime(t + 0.9e-6), n);
        if (n > 0) {
            EXPECT_EQ(engine.frameAtTime(t - 2e-6), n - 1);
        }
    }
    EXPECT_EQ(engine.frameAtTime(-1), 0);
    EXPECT_EQ(engine.frameAtTime(engine.duration() + 10), count - 1);
    for (int64_t n : { count / 3, count - 2, int64_t(1) }) {
        int64_t byTime = engine.frameAtTime(engine.frameTime(n) + 0.5e-6);
        expectFrame(byTime, "by time");
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, FormatMatrix, ::testing::ValuesIn(clips), NamedByFile());

struct DamagedClip
{
    const char *file;
    const char *source; // the same clip undamaged
    const char *what;
};

const DamagedClip damagedClips[] = {
    { "damaged_twice.mp4", "damage_source.mp4", "H.264 MP4, two packets lost" },
    { "damaged_twice.mpg", "damage_source.mpg", "MPEG-2 program stream, a picture swallowed" },
    { "damaged_twice.avi", "damage_source.avi", "MPEG-4 Part 2 AVI, concealed stretches" },
    { "damaged_reference.mp4", "damage_source.mp4", "H.264 MP4, the P-frame before a keyframe" },
    { "damaged_unreferenced.mp4", "damage_source.mp4", "H.264 MP4, a B-frame nothing refers to" },
};

void PrintTo(const DamagedClip &clip, std::ostream *os)
{
    *os << clip.file << " (" << clip.what << ")";
}

// A frame as shown: its picture's checksum and the number drawn into it.
struct Shown
{
    std::string checksum;
    int code = -1;
};

class DamagedClips : public ::testing::TestWithParam<DamagedClip>
{
protected:
    // Walks `order` on a fresh engine with a cache too small to hold the
    // clip, so that each way decodes for itself.
    std::map<int64_t, Shown> visit(const std::vector<int64_t> &order)
    {
        media::Engine engine;
        media::EngineSettings settings;
        settings.cacheBytes = 4 << 20;
        engine.setSettings(settings);
        engine.open(fixture(GetParam().file));
        EXPECT_TRUE(engine.waitIndexComplete(stuckMs));
        std::map<int64_t, Shown> shown;
        for (int64_t n : order) {
            media::FramePtr f = engine.waitFrame(n, stuckMs);
            if (!f || f->index() != n) {
                ADD_FAILURE() << "frame " << n
                              << (f ? " answered by another number" : " timed out");
                continue;
            }
            shown[n] = { checksumOf(*f), codeOf(*f) };
        }
        return shown;
    }
};

// The undamaged source of a damaged clip numbers every slot; damage loses
// none of them and moves no time.
TEST_P(DamagedClips, SlotsKeepTheirNumbersAndTimes)
{
    media::Engine source, damaged;
    source.open(fixture(GetParam().source));
    damaged.open(fixture(GetParam().file));
    ASSERT_TRUE(source.waitIndexComplete(stuckMs));
    ASSERT_TRUE(damaged.waitIndexComplete(stuckMs));
    const int64_t count = source.frameCount();
    ASSERT_EQ(damaged.frameCount(), count);
    for (int64_t n = 0; n < count; ++n) {
        EXPECT_NEAR(damaged.frameTime(n), source.frameTime(n), 1e-6) << "time of frame " << n;
        EXPECT_EQ(damaged.frameAtTime(damaged.frameTime(n)), n);
    }
}

// Every frame shows the same picture stepping forward, stepping back and
// jumping; outside the two damaged stretches that is its own number.
TEST_P(DamagedClips, EveryWayToAFrameShowsOnePicture)
{
    media::Engine probe;
    probe.open(fixture(GetParam().source));
    ASSERT_TRUE(probe.waitIndexComplete(stuckMs));
    const int64_t count = probe.frameCount();
    std::vector<int64_t> forward(static_cast<size_t>(count));
    std::iota(forward.begin(), forward.end(), 0);
    std::vector<int64_t> backward(forward.rbegin(), forward.rend());
    std::vector<int64_t> jumps = forward;
    std::shuffle(jumps.begin(), jumps.end(), std::mt19937(11));

    std::map<int64_t, Shown> byForward = visit(forward);
    std::map<int64_t, Shown> byBackward = visit(backward);
    std::map<int64_t, Shown> byJumps = visit(jumps);
    ASSERT_EQ(byForward.size(), size_t(count));
    std::vector<std::pair<int64_t, int64_t>> damage; // stretches not showing their own number
    for (int64_t n = 0; n < count; ++n) {
        const Shown &f = byForward[n];
        EXPECT_EQ(byBackward[n].checksum, f.checksum) << "frame " << n << " stepping back";
        EXPECT_EQ(byJumps[n].checksum, f.checksum) << "frame " << n << " by a jump";
        if (f.code == n)
            continue;
        if (!damage.empty() && damage.back().second == n - 1)
            damage.back().second = n;
        else
            damage.push_back({ n, n });
    }
    // Damage reaches at most to the next keyframe (a GOP of 25 and its B-frames).
    const int64_t longestStretch = 30;
    EXPECT_LE(damage.size(), 2u);
    for (auto [from, to] : damage) {
        EXPECT_LE(to - from + 1, longestStretch) << "frames " << from << " to " << to;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, DamagedClips, ::testing::ValuesIn(damagedClips), NamedByFile());

} // namespace
