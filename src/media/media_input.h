#pragma once

// Opening a movie file safely: that file only (no other protocol, no
// playlists or concatenation lists), a bounded probe, an interrupt callback
// with a deadline, and a bound on the picture size.

#include "av_ptr.h"

#include <atomic>
#include <chrono>

namespace media {

// Largest picture the engine accepts (8K UHD plus margin).
constexpr int64_t maxPixels = int64_t(8192) * 8192;

// Stops blocking FFmpeg calls: set abort, or pass a deadline.
class Interrupter
{
public:
    std::atomic<bool> abort { false };
    void setDeadline(std::chrono::milliseconds fromNow);
    void clearDeadline();
    bool shouldStop() const;
    static int callback(void *self);

private:
    std::atomic<int64_t> m_deadlineNs { 0 }; // steady clock; 0 = none
};

// The demuxer of `path`, stream facts probed. Throws MediaError with a
// one-line reason (no path in it).
FormatPtr openInput(const std::string &path, Interrupter *interrupter);

// The demuxer reads only `stream`: every other stream's packets are discarded.
void discardAllBut(AVFormatContext *fmt, int stream);

// Best video stream (or -1), best audio stream (or -1).
int findVideoStream(AVFormatContext *fmt);
int findAudioStream(AVFormatContext *fmt, int videoStream);

// A decoder for `stream`, opened; threads > 1 turns on frame threading.
CodecPtr openDecoder(const AVStream *stream, int threads);

// Decoder threads to use when the settings say 0.
int defaultDecodeThreads();

} // namespace media
