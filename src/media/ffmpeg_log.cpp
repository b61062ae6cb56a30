// SPDX-License-Identifier: GPL-3.0-or-later
#include "ffmpeg_log.h"

#include "decoder_errors.h"
#include "ffmpeg_log_pass.h"
#include "thread_annotations.h"

#include <atomic>
#include <cstdarg>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

namespace media {

namespace {

    Mutex sinkMutex;
    LogSink installedSink GUARDED_BY(sinkMutex);
    // Whether a sink is installed: without one, the decoders' threads log as
    // FFmpeg does by itself, without taking sinkMutex.
    std::atomic<bool> routed { false };

    LogLevel levelOf(int avLevel)
    {
        if (avLevel <= AV_LOG_ERROR)
            return LogLevel::Error;
        if (avLevel <= AV_LOG_WARNING)
            return LogLevel::Warning;
        if (avLevel <= AV_LOG_INFO)
            return LogLevel::Info;
        return LogLevel::Debug;
    }

    void toSink(const LogSink &sink, void *avcl, int level, const char *fmt, va_list args)
    {
        // FFmpeg writes a line in parts; the prefix ("[h264 @ 0x...]") only
        // at the start of one, which this thread's flag remembers, and the
        // parts wait here for the line's end.
        thread_local int printPrefix = 1;
        thread_local std::string pending;
        char part[1024];
        av_log_format_line2(avcl, level, fmt, args, part, sizeof part, &printPrefix);
        pending += part;
        if (pending.empty() || pending.back() != '\n')
            return;
        while (!pending.empty() && (pending.back() == '\n' || pending.back() == '\r'))
            pending.pop_back();
        if (!pending.empty())
            sink(levelOf(level), pending);
        pending.clear();
    }

} // namespace

void passFfmpegLog(void *avcl, int level, const char *fmt, va_list args)
{
    if (!routed.load(std::memory_order_acquire)) {
        av_log_default_callback(avcl, level, fmt, args);
        return;
    }
    // What the log does not print takes no lock: demuxers write a trace
    // line for every packet they read.
    if (level > av_log_get_level())
        return;
    MutexLock lock(sinkMutex);
    if (installedSink)
        toSink(installedSink, avcl, level, fmt, args);
    else
        av_log_default_callback(avcl, level, fmt, args);
}

void setFfmpegLogSink(LogSink sink)
{
    DecoderErrors::installLogWatch();
    MutexLock lock(sinkMutex);
    routed.store(bool(sink), std::memory_order_release);
    installedSink = std::move(sink);
}

} // namespace media
