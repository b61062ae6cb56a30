// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's messages reach the sink the program installs, one line each at
// its level, only those FFmpeg would print; an empty sink gives them back.

#include "ffmpeg_log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

TEST(FfmpegLog, LinesReachTheSinkAtTheirLevel)
{
    std::mutex mutex;
    std::vector<std::pair<media::LogLevel, std::string>> got;
    media::setFfmpegLogSink([&](media::LogLevel level, const std::string &line) {
        std::lock_guard lock(mutex);
        got.emplace_back(level, line);
    });
    av_log(nullptr, AV_LOG_ERROR, "broken packet %d\n", 7);
    av_log(nullptr, AV_LOG_WARNING, "guessed ");
    av_log(nullptr, AV_LOG_WARNING, "timestamps\n"); // one line in two parts
    av_log(nullptr, AV_LOG_DEBUG, "below the level FFmpeg prints\n");
    media::setFfmpegLogSink({});
    av_log(nullptr, AV_LOG_ERROR, "after the sink went: on stderr\n");
    std::lock_guard lock(mutex);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, media::LogLevel::Error);
    EXPECT_EQ(got[0].second, "broken packet 7");
    EXPECT_EQ(got[1].first, media::LogLevel::Warning);
    EXPECT_EQ(got[1].second, "guessed timestamps");
}

} // namespace
