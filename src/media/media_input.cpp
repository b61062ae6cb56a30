// SPDX-License-Identifier: GPL-3.0-or-later
#include "media_input.h"

#include "decoder_errors.h"
#include "input_probe.h"

#include "engine_tuning.h"
#include "picture_meter.h"

#include <algorithm>
#include <sched.h>
#include <string_view>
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
                                           "mpegvideo,m4v,h264,hevc,flv,asf,ogg,mxf,dv,nut,ivf,rm";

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
    return ReadBudget::threadBudgetSpent()
            || (self && static_cast<Interrupter *>(self)->shouldStop())
        ? 1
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

    bool isVideo(const AVStream *st)
    {
        return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
    }

    // The header names one video stream and all a reader of its packets
    // needs: its decoder, picture size, time base and rate, and the
    // parameter sets of H.264 and HEVC; and its packets' timestamps are the
    // header's own (MP4's tables: Matroska's decoding timestamps follow from
    // the reorder delay the probe finds). One video stream only: the best
    // of several is chosen by what the probe decoded.
    bool headerDescribesVideo(const AVFormatContext *fmt)
    {
        const std::string_view name = fmt->iformat->name;
        if ((fmt->ctx_flags & AVFMTCTX_NOHEADER) || name.rfind("mov,", 0) != 0)
            return false;
        int videos = 0;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVStream *st = fmt->streams[i];
            if (!isVideo(st))
                continue;
            const AVCodecParameters &par = *st->codecpar;
            const bool parameterSets
                = par.codec_id != AV_CODEC_ID_H264 && par.codec_id != AV_CODEC_ID_HEVC
                ? true
                : par.extradata_size > 0;
            if (++videos > 1 || par.codec_id == AV_CODEC_ID_NONE || par.width <= 0
                || par.height <= 0 || st->time_base.num <= 0 || st->time_base.den <= 0
                || st->avg_frame_rate.num <= 0 || st->avg_frame_rate.den <= 0 || !parameterSets)
                return false;
        }
        return videos == 1;
    }

    std::string megabytes(int64_t bytes)
    {
        return std::to_string(bytes >> 20) + " MB";
    }

} // namespace

namespace {

    // The byte reader of one demuxer over the session's open file: its own
    // position, the shared descriptor.
    struct FileReader
    {
        MovieFilePtr file;
        Interrupter *interrupter;
        int64_t pos = 0;
    };

    // The demuxer reads in pieces of this size, as from FFmpeg's own file reader.
    constexpr int readerBufferBytes = 32 << 10;

    int readFile(void *opaque, uint8_t *buf, int size)
    {
        auto *r = static_cast<FileReader *>(opaque);
        // Reads stop, as FFmpeg's own readers do, when the interrupt callback says so.
        if (Interrupter::callback(r->interrupter))
            return AVERROR_EXIT;
        int64_t n = r->file->readAt(buf, size, r->pos);
        if (n < 0)
            return AVERROR(int(-n));
        if (n == 0)
            return AVERROR_EOF;
        r->pos += n;
        return int(n);
    }

    int64_t seekFile(void *opaque, int64_t offset, int whence)
    {
        auto *r = static_cast<FileReader *>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return r->file->currentSize() >= 0 ? r->file->currentSize() : AVERROR(EIO);
        int64_t to;
        if (whence == SEEK_SET)
            to = offset;
        else if (whence == SEEK_CUR)
            to = r->pos + offset;
        else if (whence == SEEK_END && r->file->currentSize() >= 0)
            to = r->file->currentSize() + offset;
        else
            return AVERROR(EINVAL);
        if (to < 0)
            return AVERROR(EINVAL);
        r->pos = to;
        return to;
    }

    struct ReaderFreer
    {
        void operator()(AVIOContext *pb) const
        {
            delete static_cast<FileReader *>(pb->opaque);
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        }
    };
    using ReaderPtr = std::unique_ptr<AVIOContext, ReaderFreer>;

    ReaderPtr makeReader(const MovieFilePtr &file, Interrupter *interrupter)
    {
        auto *buffer = static_cast<unsigned char *>(av_malloc(readerBufferBytes));
        if (!buffer)
            throw MediaError("out of memory");
        auto *state = new FileReader { file, interrupter };
        AVIOContext *pb = avio_alloc_context(
            buffer, readerBufferBytes, 0, state, &readFile, nullptr, &seekFile);
        if (!pb) {
            av_free(buffer);
            delete state;
            throw MediaError("out of memory");
        }
        return ReaderPtr(pb);
    }

    // A demuxer's claim on its file's stream probe, released when it ends.
    class StreamProbeClaim
    {
    public:
        StreamProbeClaim() = default;
        StreamProbeClaim(const StreamProbeClaim &) = delete;
        StreamProbeClaim &operator=(const StreamProbeClaim &) = delete;
        ~StreamProbeClaim()
        {
            if (m_file)
                m_file->releaseStreamProbe();
        }
        bool take(const MovieFilePtr &file, Interrupter *interrupter)
        {
            if (!file->claimStreamProbe([interrupter] { return interrupter->shouldStop(); }))
                return false;
            m_file = file;
            return true;
        }

    private:
        MovieFilePtr m_file;
    };

} // namespace

void FormatCloser::operator()(AVFormatContext *p) const
{
    // A demuxer over the session's file owns its byte reader; FFmpeg closes
    // only the readers it opened itself.
    AVIOContext *own
        = p && (p->flags & AVFMT_FLAG_CUSTOM_IO) && p->pb && p->pb->read_packet == &readFile
        ? p->pb
        : nullptr;
    avformat_close_input(&p);
    if (own)
        ReaderFreer()(own);
}

FormatPtr openInput(const MovieFilePtr &file, Interrupter *interrupter, StreamProbe probe)
{
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw)
        throw MediaError("out of memory");
    ReaderPtr reader = makeReader(file, interrupter);
    raw->pb = reader.get();
    raw->interrupt_callback.callback = &Interrupter::callback;
    raw->interrupt_callback.opaque = interrupter;
    raw->probesize = tuning::probeBytes;
    raw->max_analyze_duration = tuning::probeMicroseconds;

    AVDictionary *opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", formatWhitelist, 0);
    av_dict_set(&opts, "enable_drefs", "0", 0); // MP4: no external data references
    std::unique_ptr<AVDictionary, DictFreer> optsOwner;
    // "file:" makes the name a plain path whatever it contains ("concat:",
    // "http:"); it is read through the session's descriptor, the name only
    // names it (the probe weighs its extension).
    std::string url = "file:" + file->path();
    const InputProbePtr known = file->probe();
    bool headerSpent = false;
    int err;
    {
        ReadBudget budget(raw, tuning::headerReadBytes);
        // A later demuxer over the file skips the format probe: the first
        // one's answer is the one it would find.
        err = avformat_open_input(&raw, url.c_str(), known ? known->format() : nullptr, &opts);
        // On failure the context is gone: only ask while it lives.
        headerSpent = err >= 0 && budget.spent();
    }
    optsOwner.reset(opts);
    if (err >= 0)
        reader.release(); // the demuxer owns it now: FormatCloser frees it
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
    if (known && known->giveStreams(fmt.get()))
        return fmt;
    if (probe == StreamProbe::WhereHeaderLacks && headerDescribesVideo(fmt.get())) {
        // Its streams are the header's, not probed: only the format is
        // handed on.
        file->rememberProbe(InputProbe::formatOnly(fmt->iformat));
        return fmt;
    }
    // One demuxer at a time probes the streams of a file whose probe later
    // demuxers can take; the others wait and take it (or, where it does not
    // fit, probe in turn).
    StreamProbeClaim claim;
    if (InputProbe::formatHandsStreams(fmt->iformat)) {
        if (!claim.take(file, interrupter))
            throw MediaError("interrupted");
        const InputProbePtr found = file->probe();
        if (found && found != known && found->giveStreams(fmt.get()))
            return fmt;
    }
    const InputProbe::Layout header = InputProbe::layoutOf(fmt.get());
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
    if (!known || !known->handsStreams())
        file->rememberProbe(InputProbe::of(fmt.get(), header));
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
            if (isVideo(fmt->streams[i])) {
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
    return openDecoder(*stream->codecpar, stream->time_base, threads, errors);
}

CodecPtr openDecoder(
    const AVCodecParameters &parameters, AVRational timeBase, int threads, DecoderErrors *errors)
{
    const AVCodecParameters *par = &parameters;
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
    ctx->pkt_timebase = timeBase;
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
