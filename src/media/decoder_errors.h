// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts what a video decoder reports through FFmpeg's log: errors in a
// packet and the concealment of damaged pictures, not its warnings. A
// frame-threaded decoder flags a damaged picture only now and then (the flag
// races with handing the picture out), but its frame threads log the damage
// before the picture is out, every time: a count that moved means the
// pictures may be damaged.
// Reports of references mended without concealing anything (as every seek
// to an open GOP gives) do not count.

#include <atomic>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media {

class DecoderErrors
{
public:
    // Makes the decoder `ctx`, before it is opened, count its reports here
    // (its frame threads share its `opaque`). The counter must outlive it.
    void watch(AVCodecContext *ctx);
    int64_t count() const { return m_count.load(std::memory_order_acquire); }
    // Of those, the errors (AV_LOG_ERROR and worse): what a decoder on one
    // thread says at this level while decoding a packet concerns that
    // packet's picture.
    int64_t errors() const { return m_errors.load(std::memory_order_acquire); }
    // Whether a report at `level` with the format `fmt` counts as damage.
    static bool counts(int level, const char *fmt);
    // Installs the one callback of FFmpeg's log, which counts here and then
    // hands the message on (ffmpeg_log.h); once per process.
    static void installLogWatch();

private:
    static void log(void *avcl, int level, const char *fmt, va_list args);
    std::atomic<int64_t> m_count { 0 };
    std::atomic<int64_t> m_errors { 0 };
};

} // namespace media
