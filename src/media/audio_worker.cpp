// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_worker.h"

#include "engine_tuning.h"
#include "packet_decoder.h"

#include <chrono>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace media {

AudioWorker::AudioWorker(MovieFilePtr file, int stream, double clipOffset, AudioOutput *output)
    : m_file(std::move(file))
    , m_stream(stream)
    , m_clipOffset(clipOffset)
    , m_output(output)
{
}

AudioWorker::~AudioWorker()
{
    stop();
}

void AudioWorker::start(double fromSeconds)
{
    stop();
    m_from = fromSeconds;
    m_interrupter.abort = false;
    m_writing = false;
    m_finished = false;
    {
        MutexLock lock(m_failureMutex);
        m_failure.clear();
    }
    m_thread = std::thread([this] {
        run();
        m_finished = true;
    });
}

void AudioWorker::stop()
{
    m_interrupter.abort = true;
    if (m_thread.joinable())
        m_thread.join();
    m_writing = false;
}

namespace {

    // One run of sound on the audio thread: the clip's audio decoded from a
    // given time, resampled to AudioFormat and written to the output.
    class SoundRun
    {
    public:
        SoundRun(const MovieFilePtr &file, int stream, double clipOffset, double from,
            AudioOutput *output, Interrupter *interrupter, std::atomic<bool> *writing);
        void play(); // until the end of the sound or a stop

    private:
        bool convert(AVFrame *in); // false: stop
        void setUpResampler(AVFrame *in);
        int samplesBeforeStart(const AVFrame &in, int got) const;
        bool writeLeadingSilence(const AVFrame &in);
        bool write(const int16_t *data, int frames); // false: stop

        FormatPtr m_fmt;
        CodecPtr m_dec;
        int m_stream;
        double m_tb = 0; // seconds per timestamp unit
        double m_clipOffset;
        double m_from;
        AudioOutput *m_output;
        Interrupter *m_interrupter;
        std::atomic<bool> *m_writing;
        SwrPtr m_swr;
        std::vector<int16_t> m_out;
        bool m_started = false; // the first samples of this run went out
    };

    SoundRun::SoundRun(const MovieFilePtr &file, int stream, double clipOffset, double from,
        AudioOutput *output, Interrupter *interrupter, std::atomic<bool> *writing)
        : m_stream(stream)
        , m_clipOffset(clipOffset)
        , m_from(from)
        , m_output(output)
        , m_interrupter(interrupter)
        , m_writing(writing)
    {
        m_fmt = openInput(file, interrupter);
        if (m_stream < 0 || unsigned(m_stream) >= m_fmt->nb_streams)
            throw MediaError("no such audio stream");
        discardAllBut(m_fmt.get(), m_stream);
        AVStream *st = m_fmt->streams[m_stream];
        m_dec = openDecoder(st, 1);
        m_tb = av_q2d(st->time_base);
        int64_t seekTs = int64_t(std::floor((m_from + m_clipOffset) / m_tb));
        av_seek_frame(m_fmt.get(), m_stream, seekTs, AVSEEK_FLAG_BACKWARD);
    }

    void SoundRun::play()
    {
        PacketPtr pkt = makePacket();
        AvFramePtr scratch = makeFrame();
        auto take = [this](AVFrame *frame) { return convert(frame); };
        while (!m_interrupter->shouldStop()) {
            if (av_read_frame(m_fmt.get(), pkt.get()) < 0) {
                decodePacket(m_dec.get(), nullptr, scratch.get(), take); // the delayed samples
                return;
            }
            DecodeResult r;
            // A broken packet is dropped: the sound goes on with the next.
            if (pkt->stream_index == m_stream)
                r = decodePacket(m_dec.get(), pkt.get(), scratch.get(), take);
            av_packet_unref(pkt.get());
            if (r.stopped)
                return;
        }
    }

    bool SoundRun::write(const int16_t *data, int frames)
    {
        while (frames > 0 && !m_interrupter->shouldStop()) {
            if (m_output->playedFrames() < 0)
                return false; // no device: the engine keeps a steady clock
            int took = m_output->write(data, frames);
            if (took > 0) {
                *m_writing = true;
                data += 2 * took;
                frames -= took;
            } else {
                std::this_thread::sleep_for(tuning::audioFullWait);
            }
        }
        return !m_interrupter->shouldStop();
    }

    void SoundRun::setUpResampler(AVFrame *in)
    {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext *raw = nullptr;
        checkAv(swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, AudioFormat::sampleRate,
                    &in->ch_layout, AVSampleFormat(in->format), in->sample_rate, 0, nullptr),
            "cannot set up the resampler");
        m_swr.reset(raw);
        checkAv(swr_init(m_swr.get()), "cannot set up the resampler");
    }

    // Samples of the converted `got` that lie before the starting time.
    int SoundRun::samplesBeforeStart(const AVFrame &in, int got) const
    {
        if (in.best_effort_timestamp == AV_NOPTS_VALUE)
            return 0;
        double t = double(in.best_effort_timestamp) * m_tb - m_clipOffset;
        if (t >= m_from)
            return 0;
        return std::min(got, int((m_from - t) * AudioFormat::sampleRate));
    }

    // Where the sound starts later than the starting time, silence first, so
    // that the played count stays the clock.
    bool SoundRun::writeLeadingSilence(const AVFrame &in)
    {
        if (m_started || in.best_effort_timestamp == AV_NOPTS_VALUE)
            return true;
        double t = double(in.best_effort_timestamp) * m_tb - m_clipOffset;
        if (t <= m_from + tuning::leadingSilenceTolerance)
            return true;
        int gap = int(std::min(t - m_from, tuning::maxLeadingSilence) * AudioFormat::sampleRate);
        std::vector<int16_t> silence(size_t(gap) * 2, 0);
        return write(silence.data(), gap);
    }

    bool SoundRun::convert(AVFrame *in)
    {
        if (!m_swr)
            setUpResampler(in);
        int cap = swr_get_out_samples(m_swr.get(), in->nb_samples);
        m_out.resize(size_t(std::max(cap, 0)) * 2 + 64);
        uint8_t *dst = reinterpret_cast<uint8_t *>(m_out.data());
        int got = swr_convert(m_swr.get(), &dst, int(m_out.size() / 2),
            const_cast<const uint8_t **>(in->extended_data), in->nb_samples);
        if (got <= 0)
            return true;
        int skip = samplesBeforeStart(*in, got);
        if (!writeLeadingSilence(*in))
            return false;
        m_started = true;
        return write(m_out.data() + 2 * skip, got - skip);
    }

} // namespace

// Audio thread. A failure ends the sound, and its reason is kept; the
// clock falls back to steady and video goes on.
void AudioWorker::run()
{
    try {
        SoundRun run(m_file, m_stream, m_clipOffset, m_from, m_output, &m_interrupter, &m_writing);
        run.play();
    } catch (const MediaError &e) {
        if (m_interrupter.abort)
            return; // stopped on purpose: the call was cut short, nothing failed
        MutexLock lock(m_failureMutex);
        m_failure = e.what();
    }
}

std::string AudioWorker::failure() const
{
    MutexLock lock(m_failureMutex);
    return m_failure;
}

} // namespace media
