// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input, as one table: every file is refused with its reason (or, for a
// file cut in half, shows what it holds), quickly, without a crash or a hang,
// and a playlist or file list never makes the engine read another file.

#include "hostile_clips.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct BadFile
{
    const char *file;
    const char *reason; // part of the one-line reason; nullptr: may open
    void (*make)(const std::string &path) = nullptr; // written by the test itself
};

// Cluster timestamps near the ends of the 64-bit range, as damage or a
// hostile writer leaves them: rising across the whole range, running past
// its top into its bottom, and jumping from one end to the other.
void makeRisingAcrossRange(const std::string &path)
{
    writeMatroskaWithClusterTimes(fixture("mjpeg.avi"), path, "matroska", "V_MJPEG",
        { 0x8000000000000010, 0xC000000000000000, 0, 0x4000000000000000, 0x7FFFFFFFFFFF0000 }, 10);
}

void makeWrapping(const std::string &path)
{
    writeMatroskaWithClusterTimes(fixture("vp9.webm"), path, "webm", "V_VP9",
        { 0x7FFFFFFFFFFFFE00, 0x7FFFFFFFFFFFFF80, 0x8000000000000100, 0x8000000000000300,
            0x8000000000000500 },
        10);
}

void makeAlternating(const std::string &path)
{
    writeMatroskaWithClusterTimes(fixture("mjpeg.avi"), path, "matroska", "V_MJPEG",
        { 0x7FFFFFFFFFFF0000, 0x8000000000010000, 0x7FFFFFFFFFFF1000, 0x8000000000011000,
            0x7FFFFFFFFFFF2000 },
        10);
}

// A symbolic link that points at itself.
void makeLinkLoop(const std::string &path)
{
    ::unlink(path.c_str());
    ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
}

const BadFile badFiles[] = {
    { "bad_empty.mp4", "empty" },
    { "bad_random.mp4", "not a movie file" },
    { "bad_head.mp4", "truncated" },
    { "bad_half.mp4", nullptr },
    { "bad_text.mp4", "not a movie file" },
    { "bad_dir.mp4", "directory" },
    { "audio_only.m4a", "no video stream" },
    { "does_not_exist.mp4", "no such file" },
    { "bad_link_loop.mp4", "loop of symbolic links", makeLinkLoop },
    { "target.fifo", "not a regular file" },
    { "bad_huge.avi", "too large" },
    { "bad_playlist.mp4", "not a movie file" },
    { "bad_concat.mkv", "not a movie file" },
    { "bad_zeros.mpg", "of reading" },
    { "bad_zero_tail.mpg", nullptr },
    { "bad_declared_huge.mp4", "too large (16000x16000)" },
    { "bad_ts_rising.mkv", nullptr, makeRisingAcrossRange },
    { "bad_ts_wrapping.webm", nullptr, makeWrapping },
    { "bad_ts_alternating.mkv", nullptr, makeAlternating },
};

// True when this process holds the file open: the engine under test opened
// it. Other processes do not count: the case of the FIFO itself, run beside
// this one, opens it for a moment to find that it is no regular file.
bool heldOpenHere(const std::string &path)
{
    struct stat target
    {
    };
    if (::stat(path.c_str(), &target) != 0)
        return false;
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st
        {
        };
        if (::stat(fd.path().c_str(), &st) == 0 && st.st_dev == target.st_dev
            && st.st_ino == target.st_ino)
            return true;
    }
    return false;
}

void PrintTo(const BadFile &c, std::ostream *os)
{
    *os << c.file;
}

class BadInput : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(BadInput, RefusedWithReasonInBoundedTime)
{
    const BadFile &c = GetParam();
    const std::string path = fixture(c.file);
    if (c.make)
        c.make(path);
    auto engine = std::make_shared<media::Engine>();
    auto attempt = std::async(std::launch::async, [engine, path]() -> std::string {
        try {
            engine->open(path);
            return {};
        } catch (const media::MediaError &e) {
            return std::string("refused: ") + e.what();
        }
    });
    if (attempt.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
        // Release a reader stuck on the FIFO before failing, so the test ends.
        int fd = ::open(fixture("target.fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << c.file << ": open did not return in bounded time";
    }
    const std::string outcome = attempt.get();
    if (c.reason) {
        ASSERT_EQ(outcome.rfind("refused: ", 0), 0u) << c.file << " was opened";
        EXPECT_NE(outcome.find(c.reason), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find('\n'), std::string::npos) << "reason is one line";
        EXPECT_FALSE(engine->isOpen());
        EXPECT_THROW(engine->requestFrame(0), media::MediaError);
    } else {
        ASSERT_TRUE(outcome.empty()) << c.file << ": " << outcome;
        ASSERT_TRUE(engine->waitIndexComplete(stuckMs));
        // What it holds is shown exactly as a sequential decode shows it.
        Reference ref = decodeSequentially(path);
        const int64_t count = engine->frameCount();
        ASSERT_GT(count, 10);
        EXPECT_EQ(count, int64_t(ref.codes.size()));
        // Times that make sense: under a second a frame, each frame found at its own time.
        EXPECT_GT(engine->duration(), 0);
        EXPECT_LT(engine->duration(), double(count));
        for (int64_t n : { int64_t(0), count / 2, count - 2, count - 1 }) {
            media::FramePtr f = engine->waitFrame(n, stuckMs);
            ASSERT_TRUE(f);
            EXPECT_EQ(codeOf(*f), ref.codes[size_t(n)]) << "frame " << n;
            EXPECT_EQ(engine->frameAtTime(engine->frameTime(n)), n);
        }
    }
    EXPECT_FALSE(heldOpenHere(fixture("target.fifo"))) << "the engine opened another file";
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(badFiles), NamedByFile());

TEST(BadInput, DamagedClipsNeverHangOrCrash)
{
    // Frames around the damage may be broken; every request is still answered.
    for (const char *file : { "bad_damaged.mp4", "bad_damaged.ts" }) {
        media::Engine engine;
        engine.open(fixture(file));
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs)) << file;
        const int64_t count = engine.frameCount();
        ASSERT_GT(count, 50) << file;
        for (int64_t n = 0; n < count; n += 7)
            EXPECT_TRUE(engine.waitFrame(n, stuckMs)) << file << " frame " << n;
        for (int64_t n = count - 1; n >= count - 30; --n)
            EXPECT_TRUE(engine.waitFrame(n, stuckMs)) << file << " frame " << n;
        // Before the damage, frames are still exact.
        media::FramePtr f = engine.waitFrame(5, stuckMs);
        ASSERT_TRUE(f);
        EXPECT_EQ(codeOf(*f), 5) << file;
    }
}

TEST(BadInput, NameThatLooksLikeAProtocolIsAPlainPath)
{
    media::Engine engine;
    for (const char *name : { "concat:clip.mp4|clip.mp4", "http://127.0.0.1:9/clip.mp4",
             "subfile,,start,0,end,0,,:clip.mp4" }) {
        try {
            engine.open(name);
            ADD_FAILURE() << name << " was opened";
        } catch (const media::MediaError &e) {
            EXPECT_NE(std::string(e.what()).find("no such file"), std::string::npos) << name;
        }
    }
}

} // namespace
