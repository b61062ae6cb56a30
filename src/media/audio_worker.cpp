#include "audio_worker.h"

#include <chrono>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace media {

AudioWorker::AudioWorker(std::string path, int stream, double clipOffset, AudioOutput *output)
    : m_path(std::move(path))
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

// Audio thread. Any failure just ends the sound; the clock falls back to steady.
void AudioWorker::run()
{
    try {
        FormatPtr fmt = openInput(m_path, &m_interrupter);
        if (m_stream < 0 || unsigned(m_stream) >= fmt->nb_streams)
            return;
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            if (int(i) != m_stream)
                fmt->streams[i]->discard = AVDISCARD_ALL;
        }
        AVStream *st = fmt->streams[m_stream];
        CodecPtr dec = openDecoder(st, 1);
        const double tb = av_q2d(st->time_base);
        int64_t seekTs = int64_t(std::floor((m_from + m_clipOffset) / tb));
        av_seek_frame(fmt.get(), m_stream, seekTs, AVSEEK_FLAG_BACKWARD);

        SwrPtr swr;
        PacketPtr pkt = makePacket();
        AvFramePtr frame = makeFrame();
        std::vector<int16_t> out;
        bool started = false; // the first samples of this run went out
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;

        auto write = [&](const int16_t *data, int frames) {
            while (frames > 0 && !m_interrupter.shouldStop()) {
                if (m_output->playedFrames() < 0)
                    return false; // no device: the engine keeps a steady clock
                int took = m_output->write(data, frames);
                if (took > 0) {
                    m_writing = true;
                    data += 2 * took;
                    frames -= took;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            return !m_interrupter.shouldStop();
        };
        auto convert = [&](AVFrame *in) {
            if (!swr) {
                SwrContext *raw = nullptr;
                checkAv(
                    swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, AudioFormat::sampleRate,
                        &in->ch_layout, AVSampleFormat(in->format), in->sample_rate, 0, nullptr),
                    "cannot set up the resampler");
                swr.reset(raw);
                checkAv(swr_init(swr.get()), "cannot set up the resampler");
            }
            int cap = swr_get_out_samples(swr.get(), in->nb_samples);
            out.resize(size_t(std::max(cap, 0)) * 2 + 64);
            uint8_t *dst = reinterpret_cast<uint8_t *>(out.data());
            int got = swr_convert(swr.get(), &dst, int(out.size() / 2),
                const_cast<const uint8_t **>(in->extended_data), in->nb_samples);
            if (got <= 0)
                return true;
            // Drop what lies before the starting time; where the sound starts
            // later, silence first, so that the played count stays the clock.
            int skip = 0;
            if (in->best_effort_timestamp != AV_NOPTS_VALUE) {
                double t = double(in->best_effort_timestamp) * tb - m_clipOffset;
                if (t < m_from)
                    skip = std::min(got, int((m_from - t) * AudioFormat::sampleRate));
                if (!started && t > m_from + 0.001) {
                    int gap = int(std::min(t - m_from, 10.0) * AudioFormat::sampleRate);
                    std::vector<int16_t> silence(size_t(gap) * 2, 0);
                    if (!write(silence.data(), gap))
                        return false;
                }
            }
            started = true;
            return write(out.data() + 2 * skip, got - skip);
        };

        while (!m_interrupter.shouldStop()) {
            int err = av_read_frame(fmt.get(), pkt.get());
            if (err < 0)
                break;
            if (pkt->stream_index == m_stream)
                avcodec_send_packet(dec.get(), pkt.get());
            av_packet_unref(pkt.get());
            while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                bool more = convert(frame.get());
                av_frame_unref(frame.get());
                if (!more)
                    return;
            }
        }
    } catch (const MediaError &) {
        // No sound for this run; video goes on.
    }
}

} // namespace media
