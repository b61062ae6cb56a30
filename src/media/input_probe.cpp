// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_probe.h"

#include <cstring>

namespace media {

namespace {

    // Demuxers whose probed stream parameters a later demuxer may take: the
    // streams it will read are all known once its header is read (MP4's
    // header; a transport stream's program table, read before the header
    // ends; AVI's and RealMedia's stream headers), and every packet's times
    // come from the file (sample tables, PES headers, the index's frame
    // count), so nothing the stream probe learns by decoding (the reorder
    // delay, the frame rate) changes how the packets are timed. Matroska,
    // NUT and raw streams derive decoding times from the probed reorder
    // delay, and program streams find their streams while the probe reads:
    // those are probed again.
    constexpr const char *handingFormats[] = {
        "mov,mp4,m4a,3gp,3g2,mj2",
        "mpegts",
        "avi",
        "rm",
    };

} // namespace

bool InputProbe::formatHandsStreams(const AVInputFormat *format)
{
    for (const char *name : handingFormats) {
        if (format && std::strcmp(format->name, name) == 0)
            return true;
    }
    return false;
}

InputProbe::Layout InputProbe::layoutOf(const AVFormatContext *fmt)
{
    Layout layout;
    layout.headerless = (fmt->ctx_flags & AVFMTCTX_NOHEADER) != 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters *par = fmt->streams[i]->codecpar;
        layout.streams.emplace_back(par->codec_type, par->codec_id);
    }
    return layout;
}

std::shared_ptr<const InputProbe> InputProbe::of(const AVFormatContext *fmt, Layout header)
{
    std::shared_ptr<InputProbe> probe(new InputProbe);
    probe->m_format = fmt->iformat;
    // Streams the stream probe added to the header's are found only by
    // reading packets: a later demuxer must probe them itself. A transport
    // stream is headerless to FFmpeg (streams may appear later), but a later
    // demuxer meets such a stream exactly where the first one did.
    probe->m_handsStreams
        = formatHandsStreams(fmt->iformat) && header.streams.size() == fmt->nb_streams;
    if (!probe->m_handsStreams)
        return probe;
    probe->m_header = std::move(header);
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *st = fmt->streams[i];
        Stream s;
        s.par = avcodec_parameters_alloc();
        if (!s.par || avcodec_parameters_copy(s.par, st->codecpar) < 0) {
            avcodec_parameters_free(&s.par);
            probe->m_handsStreams = false;
            return probe;
        }
        s.frameRate = st->r_frame_rate;
        s.averageRate = st->avg_frame_rate;
        s.aspect = st->sample_aspect_ratio;
        s.startTime = st->start_time;
        s.duration = st->duration;
        s.frames = st->nb_frames;
        s.disposition = st->disposition;
        probe->m_streams.push_back(s);
    }
    probe->m_startTime = fmt->start_time;
    probe->m_duration = fmt->duration;
    probe->m_bitRate = fmt->bit_rate;
    probe->m_durationMethod = fmt->duration_estimation_method;
    return probe;
}

std::shared_ptr<const InputProbe> InputProbe::formatOnly(const AVInputFormat *format)
{
    std::shared_ptr<InputProbe> probe(new InputProbe);
    probe->m_format = format;
    return probe;
}

InputProbe::~InputProbe()
{
    for (Stream &s : m_streams)
        avcodec_parameters_free(&s.par);
}

bool InputProbe::giveStreams(AVFormatContext *fmt) const
{
    if (!m_handsStreams || fmt->iformat != m_format || !(layoutOf(fmt) == m_header))
        return false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream *st = fmt->streams[i];
        const Stream &s = m_streams[i];
        if (avcodec_parameters_copy(st->codecpar, s.par) < 0)
            return false; // out of memory: the stream probe fills it in again
        st->r_frame_rate = s.frameRate;
        st->avg_frame_rate = s.averageRate;
        st->sample_aspect_ratio = s.aspect;
        st->start_time = s.startTime;
        st->duration = s.duration;
        st->nb_frames = s.frames;
        st->disposition = s.disposition;
    }
    fmt->start_time = m_startTime;
    fmt->duration = m_duration;
    fmt->bit_rate = m_bitRate;
    fmt->duration_estimation_method = m_durationMethod;
    return true;
}

} // namespace media
