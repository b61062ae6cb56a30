// SPDX-License-Identifier: GPL-3.0-or-later
#include "plain_decode.h"

#include "media_input.h"
#include "memory_plan.h"
#include "packet_decoder.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The frame rate of the clip's best video stream (25 when it tells none).
double framesPerSecond(const std::string &path)
{
    media::Interrupter interrupter;
    media::FormatPtr fmt = media::openInput(media::MovieFile::open(path), &interrupter);
    const int stream = media::findVideoStream(fmt.get());
    if (stream < 0)
        throw media::MediaError("no video stream");
    AVStream *st = fmt->streams[stream];
    const AVRational rate = av_guess_frame_rate(fmt.get(), st, nullptr);
    // An unknown rate comes back as 0/1, which would make the step between frames infinite.
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
}

// The frames of the first `seconds` of the clip's best video stream.
int64_t framesIn(const std::string &path, double seconds)
{
    // Rounded up: 2 seconds at 29.97 is 59.94, so 60 frames; zero seconds still gives one.
    return std::max<int64_t>(1, int64_t(std::ceil(framesPerSecond(path) * seconds)));
}

// Reads exactly `size` bytes; false at an early end.
bool readAll(int fd, void *data, size_t size)
{
    auto *bytes = static_cast<char *>(data);
    // A pipe may hand over fewer bytes than asked, so go on from where the last read ended.
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that the write end closed before all the bytes came.
        if (got <= 0)
            return false;
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

} // namespace

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {

// Decodes the first `frames` frames as plainDecode() does, handing each to `keep`.
PlainDecode decodeFirst(const std::string &path, int threads, int64_t frames,
    const std::function<void(AVFrame *)> &keep)
{
    media::Interrupter interrupter;
    media::FormatPtr fmt = media::openInput(media::MovieFile::open(path), &interrupter);
    const int stream = media::findVideoStream(fmt.get());
    if (stream < 0)
        throw media::MediaError("no video stream");
    media::discardAllBut(fmt.get(), stream);
    const AVCodecParameters &par = *fmt->streams[stream]->codecpar;
    if (threads <= 0)
        threads = media::defaultThreadsForPicture(
            media::defaultDecodeThreads(), int64_t(par.width) * par.height);
    media::CodecPtr dec = media::openDecoder(fmt->streams[stream], threads);
    media::PacketPtr pkt = media::makePacket();
    media::AvFramePtr scratch = media::makeFrame();

    PlainDecode result;
    result.threads = threads;
    // Returning false ends the decode: with `frames` 3 the calls give true, true, false. `keep`
    // runs first, so the last frame counted is also kept.
    auto count = [&](AVFrame *frame) {
        keep(frame);
        return ++result.frames < frames;
    };
    // Both clocks start once the file and decoder are open, so only reading and decoding are
    // measured.
    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    bool more = true;
    while (more && av_read_frame(fmt.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == stream)
            more = !media::decodePacket(dec.get(), pkt.get(), scratch.get(), count).stopped;
        av_packet_unref(pkt.get());
    }
    // The file ended before enough frames came: a null packet drains those the decoder still holds
    // back.
    if (more)
        media::decodePacket(dec.get(), nullptr, scratch.get(), count);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    result.seconds = took.count();
    result.cpuSeconds = processCpuSeconds() - cpu0;
    return result;
}

} // namespace

PlainDecode plainDecode(const std::string &path, int threads, int64_t frames)
{
    return decodeFirst(path, threads, frames, [](AVFrame *) {});
}

std::vector<media::FramePtr> decodeFirstPictures(
    const std::string &path, int threads, int64_t frames)
{
    // At 25 frames a second the step is 0.04, so picture 3 is timed at 0.12.
    const double step = 1.0 / framesPerSecond(path);
    std::vector<media::FramePtr> pictures;
    decodeFirst(path, threads, frames, [&](AVFrame *frame) {
        media::AvFramePtr kept = media::makeFrame();
        // Takes the buffers over without copying pixels and leaves the decoder's scratch frame
        // blank for reuse.
        av_frame_move_ref(kept.get(), frame);
        const auto n = int64_t(pictures.size());
        pictures.push_back(std::make_shared<const media::VideoFrame>(kept.release(), n, n * step));
    });
    return pictures;
}

PlainDecode plainDecodeApart(const std::string &path, int threads, double seconds)
{
    // Worked out before the fork, so that a file that cannot be opened throws here with its own
    // message.
    const int64_t frames = framesIn(path, seconds);
    int fds[2];
    if (pipe(fds) != 0)
        throw media::MediaError("cannot start the plain decode");
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        throw media::MediaError("cannot start the plain decode");
    }
    if (child == 0) {
        close(fds[0]);
        PlainDecode result;
        try {
            result = plainDecode(path, threads, frames);
        } catch (const std::exception &) {
            // The exception cannot cross to the parent; a result of zero frames tells it of the
            // failure.
            result = {};
        }
        // PlainDecode holds plain numbers only, so its bytes mean the same in both processes.
        const bool sent = write(fds[1], &result, sizeof result) == ssize_t(sizeof result);
        // _exit() skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(sent ? 0 : 1);
    }
    // While the parent kept its own write end open, readAll() would never see the end of the pipe
    // if the child died early.
    close(fds[1]);
    PlainDecode result;
    const bool got = readAll(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    // Reaps the child so that no zombie stays; a signal may interrupt the wait, hence the loop.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!got || result.frames <= 0)
        throw media::MediaError("the plain decode gave no frames");
    return result;
}
