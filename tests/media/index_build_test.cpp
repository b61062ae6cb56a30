// SPDX-License-Identifier: GPL-3.0-or-later
// The index built beside the first frame's decoding: IndexBuild hands out
// what buildFrameIndex gives (a provisional index first where decoding must
// order the frames, then the exact one) and a failure as the same error; the
// first frame comes from the single-threaded decoder, and the first seek
// after it goes back to the frame-threaded one.

#include "index_build.h"
#include "media_error.h"
#include "test_support.h"
#include "video_reader.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(IndexBuild, HandsOutTheProvisionalThenTheExactIndex)
{
    const media::MovieFilePtr file = media::MovieFile::open(fixture("plain.mpg"));
    media::Interrupter interrupter;
    const media::IndexPtr direct = media::buildFrameIndex(file, &interrupter, 2);

    // The decoding threads known at once, or given only once the packets
    // were scanned (the engine plans them beside the build).
    for (const bool threadsLater : { false, true }) {
        SCOPED_TRACE(threadsLater ? "threads given later" : "threads at once");
        std::optional<media::IndexBuild> build;
        if (threadsLater)
            build.emplace(file);
        else
            build.emplace(file, 2);
        std::vector<media::IndexPtr> provisional;
        const media::IndexPtr exact = build->take([&](media::IndexPtr near) {
            provisional.push_back(std::move(near));
            build->setThreads(2);
        });

        ASSERT_EQ(provisional.size(), 1u);
        EXPECT_TRUE(provisional[0]->provisional());
        ASSERT_TRUE(exact);
        EXPECT_FALSE(exact->provisional());
        EXPECT_TRUE(build->finishedAt());
        ASSERT_EQ(exact->count(), direct->count());
        for (int64_t n = 0; n < direct->count(); ++n) {
            ASSERT_EQ(exact->timestamp(n), direct->timestamp(n)) << "frame " << n;
            ASSERT_EQ(exact->packetPos(n), direct->packetPos(n)) << "frame " << n;
        }
    }
}

TEST(IndexBuild, AStopEndsABuildWaitingForItsThreads)
{
    // The provisional index comes just before the decoding pass, which then
    // waits for threads that never come: the stop must end that wait.
    media::IndexBuild build(media::MovieFile::open(fixture("plain.mpg")));
    bool stopped = false;
    try {
        build.take([&](media::IndexPtr) {
            stopped = true;
            build.stop();
        });
        FAIL() << "an exact index from a stopped build";
    } catch (const media::MediaError &) {
        // Stopped: why the pass ended (an interrupted read or decode) does not matter.
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(build.finishedAt());
}

TEST(IndexBuild, AFailureIsThrownByTake)
{
    media::IndexBuild build(media::MovieFile::open(fixture("audio_only.m4a")), 2);
    try {
        build.take({});
        FAIL() << "an index of a file without video";
    } catch (const media::MediaError &e) {
        EXPECT_STREQ(e.what(), "no video stream");
    }
}

TEST(FirstFrame, DecodedOnOneThreadThenFrameThreadsAgain)
{
    const media::MovieFilePtr file = media::MovieFile::open(fixture("plain.ts"));
    media::Interrupter interrupter;
    constexpr int frameThreads = 4;
    media::VideoReader reader(
        file, [](const AVFormatContext &, const AVStream &) { return frameThreads; }, &interrupter);
    EXPECT_EQ(reader.codec()->thread_count, frameThreads);
    ASSERT_TRUE(reader.firstFrame());
    EXPECT_EQ(reader.codec()->thread_count, 1);

    reader.setIndex(media::buildFrameIndex(file, &interrupter, 2));
    reader.seek(reader.startFor(0));
    EXPECT_EQ(reader.codec()->thread_count, frameThreads);
}

} // namespace
