// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the first demuxer over a movie file found when it probed the file:
// its format, and its streams' parameters. A later demuxer over the same
// file takes the format instead of probing the bytes again. Where the
// container names every stream once its header is read and gives every
// packet its times from the file (MP4 and QuickTime, transport streams, AVI,
// RealMedia: input_probe.cpp), it also takes the streams' parameters and
// skips the stream probe, which opens a decoder for every stream and decodes
// its first frames: what that probe finds (by decoding) then changes nothing
// about how the packets are read.

#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

class InputProbe
{
public:
    // The streams a demuxer's header declared (after avformat_open_input),
    // to compare with a later demuxer's.
    struct Layout
    {
        std::vector<std::pair<AVMediaType, AVCodecID>> streams;
        bool headerless = false; // streams appear while the packets are read
        bool operator==(const Layout &) const = default;
    };
    static Layout layoutOf(const AVFormatContext *fmt);

    // What `fmt` found once its streams were probed; `header` is its layout
    // before the stream probe.
    static std::shared_ptr<const InputProbe> of(const AVFormatContext *fmt, Layout header);
    // A demuxer opened with `format` whose streams were not probed.
    static std::shared_ptr<const InputProbe> formatOnly(const AVInputFormat *format);
    ~InputProbe();
    InputProbe(const InputProbe &) = delete;
    InputProbe &operator=(const InputProbe &) = delete;

    // Demuxers of `format` can take the streams an earlier one probed.
    static bool formatHandsStreams(const AVInputFormat *format);

    const AVInputFormat *format() const { return m_format; }
    // Later demuxers take the streams' parameters (giveStreams can succeed).
    bool handsStreams() const { return m_handsStreams; }
    // Gives `fmt`, opened with format() and its header read, the streams'
    // parameters the stream probe found. False where its streams must be
    // probed (the container is not one whose parameters can be handed on,
    // or its header declares other streams).
    bool giveStreams(AVFormatContext *fmt) const;

private:
    InputProbe() = default;

    // One stream's facts as the stream probe left them.
    struct Stream
    {
        AVCodecParameters *par = nullptr; // owned
        AVRational frameRate {}, averageRate {}, aspect {};
        int64_t startTime = 0, duration = 0, frames = 0;
        int disposition = 0;
    };

    const AVInputFormat *m_format = nullptr; // FFmpeg's own, never freed
    bool m_handsStreams = false;
    Layout m_header;
    std::vector<Stream> m_streams;
    int64_t m_startTime = 0, m_duration = 0, m_bitRate = 0;
    AVDurationEstimationMethod m_durationMethod = AVFMT_DURATION_FROM_PTS;
};

using InputProbePtr = std::shared_ptr<const InputProbe>;

} // namespace media
