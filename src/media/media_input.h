// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Opening a movie file safely: that file only (no other protocol, no
// playlists or concatenation lists), a probe bounded by how much it reads, an
// interrupt callback with a deadline as the last guard, and a bound on the
// picture size checked before anything is decoded.

#include "av_ptr.h"
#include "movie_file.h"

#include <atomic>
#include <chrono>

namespace media {

// Largest picture the engine accepts (8K UHD plus margin).
constexpr int64_t maxPixels = int64_t(8192) * 8192;

// While it lives, reads of `fmt` on the thread that made it end as at the
// end of the file once `bytes` more have been read since it began or was
// renewed. Budgets nest; the innermost one counts.
class ReadBudget
{
public:
    ReadBudget(const AVFormatContext *fmt, int64_t bytes);
    ~ReadBudget();
    ReadBudget(const ReadBudget &) = delete;
    ReadBudget &operator=(const ReadBudget &) = delete;
    void renew();
    bool spent() const;
    // The calling thread's budget, if any, is spent.
    static bool threadBudgetSpent();

private:
    int64_t bytesRead() const;

    const AVFormatContext *m_fmt;
    int64_t m_bytes;
    int64_t m_base;
    ReadBudget *m_outer;
};

// Reading goes on after a budget ended it: the demuxer's byte reader is no
// longer at its end.
void resumeReading(AVFormatContext *fmt);

// Stops blocking FFmpeg calls: set abort, or pass a deadline (a last guard;
// read budgets bound opening first). The callback also ends reads once the
// calling thread's ReadBudget is spent.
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

// How a demuxer comes by its stream facts: always by the stream probe
// (which reads packets and decodes pictures), or from the file's header
// alone where that describes its one video stream in full (MP4: size, rate,
// decoder setup, every packet's timestamps), as reading the packets' own
// timing needs.
enum class StreamProbe { Always, WhereHeaderLacks };

// A demuxer over `file` (reading its open descriptor), stream facts probed.
// The first open of `file` remembers there what its probes found; later
// opens take it instead of probing again where they can (input_probe.h).
// Throws MediaError with a one-line reason (no path in it).
FormatPtr openInput(
    const MovieFilePtr &file, Interrupter *interrupter, StreamProbe probe = StreamProbe::Always);

// The demuxer reads only `stream`: every other stream's packets are discarded.
void discardAllBut(AVFormatContext *fmt, int stream);

// Best video stream (or -1), best audio stream (or -1).
int findVideoStream(AVFormatContext *fmt);
int findAudioStream(AVFormatContext *fmt, int videoStream);

// A decoder for `stream`, opened; threads > 1 turns on frame threading.
class DecoderErrors;
// `errors`, when given, counts what the decoder reports (DecoderErrors).
CodecPtr openDecoder(const AVStream *stream, int threads, DecoderErrors *errors = nullptr);
// The same for a stream of these parameters and time base.
CodecPtr openDecoder(const AVCodecParameters &par, AVRational timeBase, int threads,
    DecoderErrors *errors = nullptr);

// Decoder threads to use when the settings say 0: two for each CPU the
// process may run on, at most tuning::maxDecodeThreads.
int defaultDecodeThreads();

} // namespace media
