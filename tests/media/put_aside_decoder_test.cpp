// SPDX-License-Identifier: GPL-3.0-or-later
// A run redone on one thread puts the frame-threaded decoder aside while its
// threads may still be decoding, and both decoders count their reports in
// one counter. The reader waits for those threads before the exact run
// begins: a report of theirs that came in during it would be taken for the
// packet the one-thread decoder was decoding, and a clean picture would
// count as damaged.

#include "ffmpeg_log.h"
#include "frame_index.h"
#include "test_support.h"
#include "video_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

TEST(PutAsideDecoder, ItsReportsComeInBeforeTheExactRunBegins)
{
    // Frame 47, the P-frame before the keyframe 48, is damaged; the run
    // from the keyframe 40 meets it.
    const media::MovieFilePtr file = media::MovieFile::open(fixture("damaged_reference.mp4"));
    media::Interrupter interrupter;
    const media::IndexPtr index = media::buildFrameIndex(file, &interrupter, 1);
    // While one of its four frame threads is held, the frame-threaded
    // decoder hands out at most the three pictures before that thread's;
    // the exact run decodes six (40 to 45) before it reaches frame 47.
    const int frameThreads = 4;
    media::VideoReader reader(
        file, [&](const AVFormatContext &, const AVStream &) { return frameThreads; },
        &interrupter);
    reader.setIndex(index);
    ASSERT_FALSE(index->damaged()) << "the damage is found by the run, not the index";

    // The first error a frame thread reports is held in the log, after it
    // was counted, until the reader has decoded more pictures than the
    // frame threads could give meanwhile, or for longestHold: a reader that
    // waits for the held thread, as it should, lets the hold end only so.
    const std::thread::id readerThread = std::this_thread::get_id();
    const int64_t morePictures = frameThreads;
    const auto longestHold = std::chrono::seconds(2);
    std::atomic<bool> held { false };
    std::atomic<bool> decodedWhileHeld { false };
    media::setFfmpegLogSink([&](media::LogLevel level, const std::string &) {
        if (level != media::LogLevel::Error || std::this_thread::get_id() == readerThread
            || held.exchange(true))
            return;
        const int64_t before = reader.picturesDecoded();
        decodedWhileHeld = waitUntil(
            [&] { return reader.picturesDecoded() >= before + morePictures; }, longestHold);
    });
    reader.seek(reader.startFor(47));
    while (std::optional<media::DecodedPicture> shown = reader.next()) {
        if (shown->number >= 47)
            break;
    }
    media::setFfmpegLogSink({});
    ASSERT_TRUE(held) << "no frame thread reported the damage";
    EXPECT_EQ(reader.runsRedoneExactly(), 1);
    EXPECT_FALSE(decodedWhileHeld) << "the exact run began before the threads put aside were done";
}

} // namespace
