// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Owning pointers for FFmpeg objects, each with its own free function, and
// the one place where an AVERROR becomes a MediaError.

#include "media_error.h"

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace media {

// Closes the demuxer and the byte reader openInput gave it.
struct FormatCloser
{
    void operator()(AVFormatContext *p) const;
};
struct CodecFreer
{
    void operator()(AVCodecContext *p) const { avcodec_free_context(&p); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFreer
{
    void operator()(AVFrame *p) const { av_frame_free(&p); }
};
struct SwrFreer
{
    void operator()(SwrContext *p) const { swr_free(&p); }
};
struct ParametersFreer
{
    void operator()(AVCodecParameters *p) const { avcodec_parameters_free(&p); }
};
struct DictFreer
{
    void operator()(AVDictionary *p) const { av_dict_free(&p); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using AvFramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersFreer>;

inline PacketPtr makePacket()
{
    PacketPtr p(av_packet_alloc());
    if (!p)
        throw MediaError("out of memory");
    return p;
}

inline AvFramePtr makeFrame()
{
    AvFramePtr f(av_frame_alloc());
    if (!f)
        throw MediaError("out of memory");
    return f;
}

inline std::string avErrorText(int err)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Throws a MediaError "what: FFmpeg's reason" when err is negative.
inline int checkAv(int err, const char *what)
{
    if (err < 0)
        throw MediaError(std::string(what) + ": " + avErrorText(err));
    return err;
}

} // namespace media
