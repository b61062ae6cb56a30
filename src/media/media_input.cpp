#include "media_input.h"

#include "decoder_errors.h"

#include "engine_tuning.h"
#include "picture_meter.h"

#include <algorithm>
#include <filesystem>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace media {

// Movie containers we read. Anything else (playlists, concatenation lists,
// image sequences, device inputs) is refused even when its content is
// recognised, because those make the demuxer open other files or addresses.
static const char *const formatWhitelist = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,"
                                           "mpegvideo,m4v,h264,hevc,flv,asf,ogg,mxf,dv,nut,ivf";

void Interrupter::setDeadline(std::chrono::milliseconds fromNow)
{
    auto at = std::chrono::steady_clock::now() + fromNow;
    m_deadlineNs
        = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

void Interrupter::clearDeadline()
{
    m_deadlineNs = 0;
}

bool Interrupter::shouldStop() const
{
    if (abort)
        return true;
    int64_t d = m_deadlineNs;
    if (!d)
        return false;
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() > d;
}

int Interrupter::callback(void *self)
{
    return ReadBudget::threadBudgetSpent() || static_cast<Interrupter *>(self)->shouldStop() ? 1
                                                                                             : 0;
}

namespace {
    // The innermost live budget of this thread.
    thread_local ReadBudget *t_budget = nullptr;
} // namespace

ReadBudget::ReadBudget(const AVFormatContext *fmt, int64_t bytes)
    : m_fmt(fmt)
    , m_bytes(bytes)
    , m_base(0)
    , m_outer(t_budget)
{
    m_base = bytesRead();
    t_budget = this;
}

ReadBudget::~ReadBudget()
{
    t_budget = m_outer;
}

int64_t ReadBudget::bytesRead() const
{
    return m_fmt->pb ? m_fmt->pb->bytes_read : 0;
}

void ReadBudget::renew()
{
    m_base = bytesRead();
}

bool ReadBudget::spent() const
{
    return bytesRead() - m_base > m_bytes;
}

bool ReadBudget::threadBudgetSpent()
{
    return t_budget && t_budget->spent();
}

void resumeReading(AVFormatContext *fmt)
{
    if (!fmt->pb)
        return;
    // An ended read leaves the byte reader at its end with the error of the
    // interrupt; a seek to where it stands clears the end.
    fmt->pb->error = 0;
    avio_seek(fmt->pb, avio_tell(fmt->pb), SEEK_SET);
}

namespace {

    // Refuses a file whose every video stream declares a picture larger than
    // the engine decodes, before the probe decodes any of it.
    void refuseHugePictures(const AVFormatContext *fmt)
    {
        std::string huge;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream *st = fmt->streams[i];
            const AVCodecParameters *par = st->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_VIDEO
                || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            if (par->width <= 0 || par->height <= 0
                || int64_t(par->width) * par->height <= maxPixels)
                return; // a stream that may fit
            huge = std::to_string(par->width) + "x" + std::to_string(par->height);
        }
        if (!huge.empty())
            throw MediaError("the picture is too large (" + huge + ")");
    }

    // The stream probe, its decoders bounded to pictures the engine accepts.
    int probeStreams(AVFormatContext *fmt)
    {
        std::vector<AVDictionary *> opts(fmt->nb_streams, nullptr);
        for (AVDictionary *&d : opts)
            av_dict_set_int(&d, "max_pixels", maxPixels, 0);
        int err = avformat_find_stream_info(fmt, opts.empty() ? nullptr : opts.data());
        for (AVDictionary *&d : opts)
            av_dict_free(&d);
        return err;
    }

    std::string megabytes(int64_t bytes)
    {
        return std::to_string(bytes >> 20) + " MB";
    }

} // namespace

FormatPtr openInput(const std::string &path, Interrupter *interrupter)
{
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        throw MediaError("no such file");
    if (std::filesystem::is_directory(status))
        throw MediaError("is a directory");
    if (!std::filesystem::is_regular_file(status))
        throw MediaError("not a regular file");
    if (std::filesystem::file_size(path, ec) == 0)
        throw MediaError("the file is empty");

    AVFormatContext *raw = avformat_alloc_context();
    if (!raw)
        throw MediaError("out of memory");
    raw->interrupt_callback.callback = &Interrupter::callback;
    raw->interrupt_callback.opaque = interrupter;
    raw->probesize = tuning::probeBytes;
    raw->max_analyze_duration = tuning::probeMicroseconds;

    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", formatWhitelist, 0);
    av_dict_set(&opts, "enable_drefs", "0", 0); // MP4: no external data references
    std::unique_ptr<AVDictionary, DictFreer> optsOwner;
    // "file:" makes the name a plain path whatever it contains ("concat:", "http:").
    std::string url = "file:" + path;
    bool headerSpent = false;
    int err;
    {
        ReadBudget budget(raw, tuning::headerReadBytes);
        err = avformat_open_input(&raw, url.c_str(), nullptr, &opts);
        // On failure the context is gone: only ask while it lives.
        headerSpent = err >= 0 && budget.spent();
    }
    optsOwner.reset(opts);
    if (err < 0) {
        // avformat_open_input frees the context on failure.
        // The whitelists answer EINVAL for playlists, file lists and other
        // formats that we refuse to follow.
        if (err == AVERROR_INVALIDDATA || err == AVERROR(EINVAL))
            throw MediaError("not a movie file of a supported format");
        if (err == AVERROR_EOF)
            throw MediaError("the file ends before its header does (truncated)");
        throw MediaError(avErrorText(err));
    }
    FormatPtr fmt(raw);
    if (headerSpent)
        throw MediaError(
            "the header does not end within the first " + megabytes(tuning::headerReadBytes));
    refuseHugePictures(fmt.get());
    bool probeSpent;
    {
        ReadBudget budget(fmt.get(), tuning::probeReadBytes);
        err = probeStreams(fmt.get());
        probeSpent = budget.spent();
    }
    if (probeSpent)
        resumeReading(fmt.get());
    if (err < 0 && probeSpent)
        throw MediaError(
            "no streams found in " + megabytes(tuning::probeReadBytes) + " of reading");
    if (err < 0)
        throw MediaError("cannot read the streams: " + avErrorText(err));
    return fmt;
}

void discardAllBut(AVFormatContext *fmt, int stream)
{
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        fmt->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

int findVideoStream(AVFormatContext *fmt)
{
    int best = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (best >= 0 && (fmt->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        best = -1;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream *s = fmt->streams[i];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                best = int(i);
                break;
            }
        }
    }
    return best < 0 ? -1 : best;
}

int findAudioStream(AVFormatContext *fmt, int videoStream)
{
    int best = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
    if (best < 0)
        return -1;
    if (!avcodec_find_decoder(fmt->streams[best]->codecpar->codec_id))
        return -1;
    return best;
}

CodecPtr openDecoder(const AVStream *stream, int threads, DecoderErrors *errors)
{
    const AVCodecParameters *par = stream->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        throw MediaError(std::string("no decoder for ") + avcodec_get_name(par->codec_id));
    if (par->codec_type == AVMEDIA_TYPE_VIDEO
        && (par->width < 0 || par->height < 0 || int64_t(par->width) * par->height > maxPixels))
        throw MediaError("the picture is too large (" + std::to_string(par->width) + "x"
            + std::to_string(par->height) + ")");
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0))
        throw MediaError("the picture size is unknown or too large");
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        throw MediaError("out of memory");
    checkAv(avcodec_parameters_to_context(ctx.get(), par), "cannot set up the decoder");
    ctx->pkt_timebase = stream->time_base;
    ctx->max_pixels = maxPixels;
    if (threads > 1 && (codec->capabilities & AV_CODEC_CAP_FRAME_THREADS)) {
        ctx->thread_count = threads;
        ctx->thread_type = FF_THREAD_FRAME;
    } else {
        ctx->thread_count = std::max(1, threads);
        ctx->thread_type = FF_THREAD_SLICE;
    }
    if (errors)
        errors->watch(ctx.get());
    meterPictures(ctx.get());
    checkAv(avcodec_open2(ctx.get(), codec, nullptr), "cannot open the decoder");
    return ctx;
}

int defaultDecodeThreads()
{
    // The CPUs this process may run on, not the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    int cpus = sched_getaffinity(0, sizeof set, &set) == 0
        ? CPU_COUNT(&set)
        : int(std::thread::hardware_concurrency());
    return std::clamp(std::max(cpus, 1) * tuning::decodeThreadsPerCpu, 1, tuning::maxDecodeThreads);
}

} // namespace media
