// SPDX-License-Identifier: GPL-3.0-or-later
// A file that changes under the engine: the session reads the file that was
// opened, whatever is renamed over its path afterwards.

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr int waitMs = 30000;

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
    ASSERT_TRUE(engine.waitIndexComplete(waitMs));
    const int64_t count = engine.frameCount();
    ASSERT_EQ(count, int64_t(ref.codes.size()));
    // Far into the clip, back to its head (a fresh demuxer for some
    // containers) and to its end.
    for (int64_t n : { count / 2, int64_t(0), count - 1, count / 3 }) {
        media::FramePtr f = engine.waitFrame(n, waitMs);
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

} // namespace
