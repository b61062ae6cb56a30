#include "plain_decode.h"

#include "media_input.h"
#include "packet_decoder.h"

#include <chrono>
#include <sys/resource.h>

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

PlainDecode plainDecode(const std::string &path, int threads, int64_t frames)
{
    media::Interrupter interrupter;
    media::FormatPtr fmt = media::openInput(path, &interrupter);
    const int stream = media::findVideoStream(fmt.get());
    if (stream < 0)
        throw media::MediaError("no video stream");
    media::discardAllBut(fmt.get(), stream);
    media::CodecPtr dec = media::openDecoder(fmt->streams[stream], threads);
    media::PacketPtr pkt = media::makePacket();
    media::AvFramePtr scratch = media::makeFrame();

    PlainDecode result;
    auto count = [&](AVFrame *) { return ++result.frames < frames; };
    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    bool more = true;
    while (more && av_read_frame(fmt.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == stream)
            more = !media::decodePacket(dec.get(), pkt.get(), scratch.get(), count).stopped;
        av_packet_unref(pkt.get());
    }
    if (more)
        media::decodePacket(dec.get(), nullptr, scratch.get(), count);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    result.seconds = took.count();
    result.cpuSeconds = processCpuSeconds() - cpu0;
    return result;
}
