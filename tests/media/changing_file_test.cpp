// SPDX-License-Identifier: GPL-3.0-or-later
// A file that changes under the engine: the session reads the file that was
// opened, whatever is renamed over its path afterwards; a file cut short
// while open says so, and its frames past the cut are answered without a
// picture, never with another frame's.

#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// A copy of a fixture under a name of the test's own.
std::string copyOf(const char *file, const std::string &as)
{
    const std::string to = fixture(as);
    std::filesystem::copy_file(
        fixture(file), to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

struct Renamed
{
    const char *file; // opened
    const char *other; // renamed over its path right after the open
};

class RenamedOver : public ::testing::TestWithParam<Renamed>
{
};

TEST_P(RenamedOver, TheSessionReadsTheFileItOpened)
{
    const Renamed &c = GetParam();
    // Names of this case's own: the cases run at once.
    const std::string name = "renamed_over_" + nameOfFile(c.file);
    const std::string path = copyOf(c.file, name + ".clip");
    const std::string other = copyOf(c.other, name + ".other");
    const Reference ref = decodeSequentially(path);
    media::Engine engine;
    engine.open(path);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    const int64_t count = engine.frameCount();
    ASSERT_EQ(count, int64_t(ref.codes.size()));
    // Far into the clip, back to its head (a fresh demuxer for some
    // containers) and to its end.
    for (int64_t n : { count / 2, int64_t(0), count - 1, count / 3 }) {
        media::FramePtr f = engine.waitFrame(n, stuckMs);
        ASSERT_TRUE(f) << "frame " << n;
        EXPECT_EQ(codeOf(*f), ref.codes[size_t(n)]) << "frame " << n;
    }
}

const Renamed renamed[] = {
    { "plain.ts", "open_gop.ts" },
    { "long_gop.mp4", "clip.mp4" },
    { "plain.avi", "mpeg4_bframes.avi" },
};

INSTANTIATE_TEST_SUITE_P(Clips, RenamedOver, ::testing::ValuesIn(renamed),
    [](const auto &info) { return nameOfFile(info.param.file); });

struct Truncated
{
    const char *file;
    bool indexFirst; // cut once the index is complete, else right after the open
};

class TruncatedWhileOpen : public ::testing::TestWithParam<Truncated>
{
};

TEST_P(TruncatedWhileOpen, SaysSoAndShowsNoOtherFrame)
{
    const Truncated &c = GetParam();
    const std::string path = copyOf(c.file,
        std::string("truncated_") + (c.indexFirst ? "indexed_" : "opened_") + nameOfFile(c.file));
    const Reference ref = decodeSequentially(path);
    const int64_t full = int64_t(ref.codes.size());
    media::Engine engine;
    std::atomic<int> told { 0 };
    engine.setFileChangedCallback([&told] { ++told; });
    engine.open(path);
    if (c.indexFirst) {
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    }
    EXPECT_FALSE(engine.fileChanged());
    EXPECT_EQ(told, 0);
    ASSERT_EQ(::truncate(path.c_str(), std::filesystem::file_size(path) / 2), 0);
    ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
    const int64_t count = engine.frameCount();
    ASSERT_GE(count, 1);
    // The last frame of the index is past the cut, unless the index itself
    // ended at the cut; either way the file was read short and says so.
    media::FramePtr last = engine.waitFrame(count - 1, stuckMs);
    if (count == full) {
        EXPECT_FALSE(last) << "frame " << count - 1 << " past the cut was answered";
    }
    EXPECT_TRUE(engine.fileChanged());
    // What is before the cut is still shown as it is.
    media::FramePtr head = engine.waitFrame(0, stuckMs);
    ASSERT_TRUE(head);
    EXPECT_EQ(codeOf(*head), ref.codes[0]);
    // Told once, however many reads ran short since.
    (void)engine.waitFrame(count - 1, stuckMs);
    EXPECT_EQ(told, 1);
}

const Truncated truncated[] = {
    { "plain.ts", true },
    { "long_gop.mp4", true },
    // An MP4 whose index is at its end (not moved to the front), cut before
    // the engine's index pass may have read it.
    { "long_gop.mp4", false },
};

INSTANTIATE_TEST_SUITE_P(
    Clips, TruncatedWhileOpen, ::testing::ValuesIn(truncated), [](const auto &info) {
        return std::string(info.param.indexFirst ? "indexed_" : "opened_")
            + nameOfFile(info.param.file);
    });

} // namespace
