// SPDX-License-Identifier: GPL-3.0-or-later
#include "hostile_clips.h"

#include <fstream>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using Bytes = std::string;

// An EBML element: its ID as written, an 8-byte size, the payload.
Bytes element(uint32_t id, const Bytes &payload)
{
    Bytes out;
    // Leading zero bytes of the ID are dropped, so 0xAE goes out as one byte and 0x4286 as two.
    for (int shift = 24; shift >= 0; shift -= 8) {
        if ((id >> shift) || !out.empty())
            out += char((id >> shift) & 0xff);
    }
    // The 0x01 marks an 8-byte size field, which leaves seven bytes for the value; hence the
    // shifts start at 48, not 56.
    out += char(0x01);
    for (int shift = 48; shift >= 0; shift -= 8)
        out += char((uint64_t(payload.size()) >> shift) & 0xff);
    return out + payload;
}

// Big-endian, the low `bytes` bytes of v; higher ones are cut off.
Bytes uint64Be(uint64_t v, int bytes)
{
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((v >> (8 * i)) & 0xff);
    return out;
}

// Always eight payload bytes, so a cluster time with its top bits set reaches the file unchanged.
Bytes uintElement(uint32_t id, uint64_t v)
{
    return element(id, uint64Be(v, 8));
}

Bytes header(const char *docType)
{
    return element(0x1A45DFA3,
        uintElement(0x4286, 1) + uintElement(0x42F7, 1) + uintElement(0x42F2, 4)
            + uintElement(0x42F3, 8) + element(0x4282, docType) + uintElement(0x4287, 4)
            + uintElement(0x4285, 2));
}

Bytes tracks(const char *codecId, int width, int height)
{
    Bytes video
        = element(0xE0, uintElement(0xB0, uint64_t(width)) + uintElement(0xBA, uint64_t(height)));
    Bytes entry = uintElement(0xD7, 1) + uintElement(0x73C5, 1) + uintElement(0x83, 1)
        + element(0x86, codecId) + video;
    return element(0x1654AE6B, element(0xAE, entry));
}

// A SimpleBlock of track 1 at `relative` ms from its cluster.
Bytes simpleBlock(const AVPacket *pkt, int relative)
{
    Bytes body;
    // Track number 1 as a one-byte EBML number; it must match the track number that tracks()
    // writes.
    body += char(0x81);
    // The offset is a signed 16-bit field: at 40 ms a frame, the 820th of a cluster (32760) is the
    // last that fits.
    body += uint64Be(uint64_t(uint16_t(int16_t(relative))), 2);
    body += char((pkt->flags & AV_PKT_FLAG_KEY) ? 0x80 : 0x00);
    body.append(reinterpret_cast<const char *>(pkt->data), size_t(pkt->size));
    return element(0xA3, body);
}

} // namespace

void writeMatroskaWithClusterTimes(const std::string &source, const std::string &out,
    const char *docType, const char *codecId, const std::vector<uint64_t> &clusterTimes,
    int perCluster)
{
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, source.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + source);
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> fmt(
        raw, [](AVFormatContext *f) { avformat_close_input(&f); });
    avformat_find_stream_info(raw, nullptr);
    int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        throw std::runtime_error("no video in " + source);
    const AVCodecParameters *par = raw->streams[stream]->codecpar;

    // A segment of unknown size, as a live writer leaves it.
    Bytes file = header(docType);
    // Written by hand because element() would put a real size here: 0x01 and seven 0xFF bytes are
    // EBML's reserved unknown size.
    file += uint64Be(0x18538067, 4) + uint64Be(0x01FFFFFFFFFFFFFF, 8);
    file += element(0x1549A966, uintElement(0x2AD7B1, 1000000));
    file += tracks(codecId, par->width, par->height);

    std::unique_ptr<AVPacket, void (*)(AVPacket *)> pkt(
        av_packet_alloc(), [](AVPacket *p) { av_packet_free(&p); });
    size_t cluster = 0;
    int inCluster = 0;
    Bytes body;
    // Needs cluster < clusterTimes.size(). Resetting inCluster as it moves on means a nonzero
    // count always belongs to a cluster that still has a time.
    auto closeCluster = [&] {
        file += element(0x1F43B675, uintElement(0xE7, clusterTimes[cluster]) + body);
        body.clear();
        inCluster = 0;
        ++cluster;
    };
    // The cluster count is tested first, so no packet is read once the last time is used.
    while (cluster < clusterTimes.size() && av_read_frame(raw, pkt.get()) >= 0) {
        if (pkt->stream_index == stream) {
            body += simpleBlock(pkt.get(), 40 * inCluster);
            if (++inCluster == perCluster)
                closeCluster();
        }
        av_packet_unref(pkt.get());
    }
    // The source ran out inside a cluster: it is written short, and the times after it go unused.
    if (inCluster > 0)
        closeCluster();
    std::ofstream(out, std::ios::binary).write(file.data(), std::streamsize(file.size()));
}
