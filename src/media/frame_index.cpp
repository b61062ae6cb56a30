// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_index.h"

#include "container_quirks.h"
#include "decoder_outputs.h"
#include "engine_tuning.h"
#include "nal_units.h"
#include "packet_info.h"
#include "timestamp_index.h"
#include "timestamps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace media {

double FrameIndex::timeOf(int64_t n) const
{
    if (m_ts.empty())
        return 0;
    n = std::clamp<int64_t>(n, 0, count() - 1);
    return tsSeconds(tsSub(m_ts[n], m_ts[0]), m_timeBase);
}

double FrameIndex::duration() const
{
    if (m_ts.empty())
        return 0;
    return tsSeconds(tsAdd(tsSub(m_ts.back(), m_ts[0]), m_lastDuration), m_timeBase);
}

int64_t FrameIndex::frameAt(double seconds) const
{
    if (m_ts.empty() || !(seconds > 0))
        return 0;
    // Last frame whose time is at most t, with one microsecond of tolerance,
    // compared in whole timestamps so that rounding never moves a frame.
    const int64_t rel = tsFloorTicks(seconds + tuning::frameTimeTolerance, m_timeBase);
    if (rel >= tsSub(m_ts.back(), m_ts[0]))
        return count() - 1;
    auto it = std::upper_bound(m_ts.begin(), m_ts.end(), tsAdd(m_ts[0], rel));
    return std::max<int64_t>(0, int64_t(it - m_ts.begin()) - 1);
}

const StartPoint &FrameIndex::startFor(int64_t n) const
{
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), n,
        [](int64_t v, const StartPoint &s) { return v < s.anchor; });
    return it == m_starts.begin() ? m_starts.front() : *(it - 1);
}

int64_t FrameIndex::identify(int64_t packetPos, int64_t timestamp) const
{
    if (packetPos >= 0) {
        if (const int64_t n = m_byPos.find(packetPos); n >= 0)
            return n;
    }
    if (timestamp != AV_NOPTS_VALUE)
        return m_byTs.find(timestamp);
    return -1;
}

FrameIndexBuilder::FrameIndexBuilder(AVRational timeBase)
    : m_index(std::make_shared<FrameIndex>())
{
    m_index->m_timeBase = timeBase;
}

void FrameIndexBuilder::addFrame(int64_t ts, int64_t pos, bool tsIdentifies)
{
    m_index->m_ts.push_back(ts);
    m_index->m_pos.push_back(pos);
    m_tsIdentifies.push_back(tsIdentifies);
}

// Start points one per anchor (the last in the file, nearest its frames),
// the head of the file first where no start point has anchor 0.
void FrameIndexBuilder::orderStarts()
{
    auto &starts = m_index->m_starts;
    std::stable_sort(starts.begin(), starts.end(),
        [](const StartPoint &a, const StartPoint &b) { return a.anchor < b.anchor; });
    if (starts.empty() || starts.front().anchor != 0)
        starts.insert(starts.begin(), m_head);
    std::vector<StartPoint> unique;
    for (const StartPoint &s : starts) {
        if (!unique.empty() && unique.back().anchor == s.anchor)
            unique.back() = s;
        else
            unique.push_back(s);
    }
    starts = std::move(unique);
}

void FrameIndexBuilder::buildLookups()
{
    FrameIndex &index = *m_index;
    index.m_byPos.reserve(size_t(index.count()));
    index.m_byTs.reserve(size_t(index.count()));
    for (int64_t i = 0; i < index.count(); ++i) {
        if (index.m_pos[i] >= 0)
            index.m_byPos.add(index.m_pos[i], i);
        if (m_tsIdentifies[i])
            index.m_byTs.add(index.m_ts[i], i);
    }
    index.m_byPos.seal();
    index.m_byTs.seal();
}

void FrameIndexBuilder::renumberByOrder(AVRational timeBase)
{
    m_index->m_timeBase = timeBase;
    for (int64_t i = 0; i < count(); ++i)
        m_index->m_ts[size_t(i)] = i;
    m_index->m_lastDuration = 1;
    m_tsIdentifies.assign(m_index->m_ts.size(), false);
}

IndexPtr FrameIndexBuilder::build()
{
    orderStarts();
    buildLookups();
    m_tsIdentifies.clear();
    return std::exchange(m_index, std::make_shared<FrameIndex>());
}

namespace {

    // The longest time between two consecutive frames that a clip can mean
    // (a slide show holds a picture for minutes); a longer step, or one that
    // does not fit in 64 bits, is a damaged or hostile timestamp.
    constexpr int64_t maxFrameStepSeconds = 24 * 3600;
    // Frame rates outside these are taken for damage, and the fallback assumed.
    constexpr double minNominalFps = 1.0 / maxFrameStepSeconds;
    constexpr double maxNominalFps = 1000;

    // The stream's frame timing, in its time base, made safe to compute with.
    struct Pace
    {
        AVRational rate; // nominal frames per second
        int64_t nominal; // one frame at that rate, at least 1 tick
        int64_t maxStep; // maxFrameStepSeconds
    };

    Pace paceOf(const AVStream *st)
    {
        AVRational rate = st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) < minNominalFps
            || av_q2d(rate) > maxNominalFps)
            rate = { tuning::fallbackFps, 1 };
        Pace pace { rate, 1, 1 };
        pace.maxStep
            = std::max<int64_t>(1, tsRescale(maxFrameStepSeconds, { 1, 1 }, st->time_base));
        pace.nominal
            = std::clamp<int64_t>(tsRescale(1, av_inv_q(rate), st->time_base), 1, pace.maxStep);
        return pace;
    }

    // `to` is a timestamp that can follow `from` in one frame.
    bool saneStep(int64_t from, int64_t to, const Pace &pace)
    {
        return to > from && tsSub(to, from) <= pace.maxStep;
    }

    bool saneDuration(int64_t duration, const Pace &pace)
    {
        return duration > 0 && duration <= pace.maxStep;
    }

    // Containers whose packet timestamps give presentation order reliably.
    bool timestampsReliable(
        const AVFormatContext *fmt, const std::vector<PacketInfo> &packets, const Pace &pace)
    {
        if (indexNeedsDecoding(fmt))
            return false;
        std::vector<int64_t> pts;
        for (const PacketInfo &p : packets) {
            if (p.discard)
                continue;
            if (p.pts == AV_NOPTS_VALUE || p.size == 0)
                return false;
            pts.push_back(p.pts);
        }
        std::sort(pts.begin(), pts.end());
        // Distinct and each a sane step from the one before.
        auto bad = std::adjacent_find(
            pts.begin(), pts.end(), [&](int64_t a, int64_t b) { return !saneStep(a, b, pace); });
        return bad == pts.end() && !pts.empty();
    }

    // The head of the file as a start point.
    StartPoint headOf(const std::vector<PacketInfo> &packets)
    {
        if (packets.empty())
            return { -1, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0, true };
        const PacketInfo &p = packets.front();
        return { p.pos, p.dts, p.pts, 0, true };
    }

    // Orders the frames by the packets' own timestamps.
    void indexFromPackets(
        FrameIndexBuilder &index, const std::vector<PacketInfo> &packets, const Pace &pace)
    {
        std::vector<std::pair<int64_t, int64_t>> frames; // pts, pos
        for (const PacketInfo &p : packets) {
            if (!p.discard)
                frames.push_back({ p.pts, p.pos });
        }
        std::sort(frames.begin(), frames.end());
        for (auto &[pts, pos] : frames)
            index.addFrame(pts, pos);
        const std::vector<int64_t> &ts = index.timestamps();
        // The last frame lasts as long as its packet says, else as long as the one before.
        int64_t last = 0;
        for (const PacketInfo &p : packets) {
            if (!p.discard && p.pts == ts.back())
                last = p.duration;
        }
        if (last <= 0)
            last = ts.size() > 1 ? tsSub(ts.back(), ts[ts.size() - 2]) : pace.nominal;
        index.setLastDuration(last);
        for (const PacketInfo &p : packets) {
            if (!p.key)
                continue;
            StartPoint s { p.pos, p.dts, p.pts, 0, false };
            s.anchor = std::lower_bound(ts.begin(), ts.end(), p.pts) - ts.begin();
            if (s.anchor < index.count())
                index.addStart(s);
        }
    }

    // A frame as the decoding pass gave it.
    struct DecodedFrame
    {
        int64_t ts, pos;
        bool tsIdentifies; // its own timestamp, in order
        bool damaged; // flagged by the decoder, or a packet refused just before it
    };

    // How far from a damaged picture, in frames, a jump in the timestamps
    // counts as pictures the damage swallowed (B-frames move a picture this far).
    constexpr int64_t damageReach = 4;
    // More missing frames than this at one place is a timestamp gone wrong.
    constexpr int64_t maxSwallowedFrames = 100;

    // Adds the frames to the index. Damage that swallowed whole pictures
    // (their headers overwritten) leaves a jump of whole frames in the
    // timestamps next to a damaged picture: those slots keep their numbers
    // and times, one frame each with no packet of its own. A jump in a clean
    // stretch is a recording that dropped frames, and has no slots.
    void addKeepingSwallowedSlots(
        FrameIndexBuilder &index, const std::vector<DecodedFrame> &frames, const Pace &pace)
    {
        const int64_t count = int64_t(frames.size());
        auto nearDamage = [&](int64_t i) {
            for (int64_t j = std::max<int64_t>(0, i - damageReach);
                 j < std::min(count, i + damageReach); ++j) {
                if (frames[size_t(j)].damaged)
                    return true;
            }
            return false;
        };
        for (int64_t i = 0; i < count; ++i) {
            const DecodedFrame &f = frames[size_t(i)];
            if (i > 0 && f.tsIdentifies && frames[size_t(i - 1)].tsIdentifies && nearDamage(i)) {
                const int64_t from = frames[size_t(i - 1)].ts, step = tsSub(f.ts, from);
                const int64_t missing = std::min(maxSwallowedFrames,
                    int64_t(std::llround(double(step) / double(pace.nominal))) - 1);
                for (int64_t k = 1; k <= missing; ++k)
                    index.addFrame(tsAdd(from, step / (missing + 1) * k), -1, false);
            }
            index.addFrame(f.ts, f.pos, f.tsIdentifies);
        }
    }

    // What a sequential decode of the whole video stream hands out.
    DecoderOutputs decodeWholeStream(
        const MovieFilePtr &file, int streamIndex, int threads, Interrupter *interrupter)
    {
        // A fresh demuxer reads the file from its head exactly as a sequential decode does.
        FormatPtr fmtOwner = openInput(file, interrupter);
        AVFormatContext *fmt = fmtOwner.get();
        if (streamIndex >= int(fmt->nb_streams))
            throw MediaError("the streams changed while reading");
        discardAllBut(fmt, streamIndex);
        OutputDecoder dec(fmt->streams[streamIndex], threads);
        PacketPtr pkt = makePacket();
        while (!interrupter->shouldStop()) {
            if (av_read_frame(fmt, pkt.get()) < 0)
                break;
            if (pkt->stream_index == streamIndex)
                dec.feed(*pkt);
            av_packet_unref(pkt.get());
        }
        dec.drain();
        return dec.take();
    }

    // The step between consecutive frames that the decode's own timestamps
    // show most (their median); 0 when no two consecutive frames have one.
    // The packets' durations and the stream's rate can say less: AVI counts
    // H.264 with B-frames in half frames (a picture, then an empty chunk).
    int64_t typicalStep(const DecoderOutputs &outputs, const Pace &pace)
    {
        std::vector<int64_t> steps;
        for (size_t i = 1; i < outputs.size(); ++i) {
            const int64_t from = outputs[i - 1].bestEffort, to = outputs[i].bestEffort;
            if (from != AV_NOPTS_VALUE && to != AV_NOPTS_VALUE && saneStep(from, to, pace))
                steps.push_back(tsSub(to, from));
        }
        if (steps.empty())
            return 0;
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        return steps[steps.size() / 2];
    }

    // The frames of a decode's outputs, in order: a timestamp that does not
    // follow the one before is replaced by the frame before's time plus the
    // typical step (else the frame before's duration), and then identifies
    // nothing. The last frame lasts at least the typical step.
    std::vector<DecodedFrame> framesOf(
        const DecoderOutputs &outputs, const Pace &pace, int64_t *lastDuration)
    {
        const int64_t step = typicalStep(outputs, pace);
        std::vector<DecodedFrame> frames;
        int64_t lastDur = pace.nominal;
        for (const DecoderOutput &o : outputs) {
            int64_t t = o.bestEffort;
            bool reliable
                = t != AV_NOPTS_VALUE && (frames.empty() || saneStep(frames.back().ts, t, pace));
            if (!reliable)
                t = frames.empty() ? 0 : tsAdd(frames.back().ts, step > 0 ? step : lastDur);
            frames.push_back({ t, o.pos, reliable, o.damaged });
            lastDur = saneDuration(o.duration, pace) ? o.duration : pace.nominal;
        }
        *lastDuration = std::max(lastDur, step);
        return frames;
    }

    bool anyDamaged(const DecoderOutputs &outputs)
    {
        return std::any_of(
            outputs.begin(), outputs.end(), [](const DecoderOutput &o) { return o.damaged; });
    }

    // The first frame of each packet position, looked up in a sorted array
    // (an hour's hundred thousand frames cost no allocation each).
    class FirstFrames
    {
    public:
        explicit FirstFrames(const std::vector<int64_t> &positions)
        {
            m_byPos.reserve(positions.size());
            for (size_t i = 0; i < positions.size(); ++i) {
                if (positions[i] >= 0)
                    m_byPos.push_back({ positions[i], int64_t(i) });
            }
            std::sort(m_byPos.begin(), m_byPos.end());
        }
        // The first frame whose packet lies at `pos`, or -1.
        int64_t of(int64_t pos) const
        {
            auto it = std::lower_bound(
                m_byPos.begin(), m_byPos.end(), std::pair<int64_t, int64_t>(pos, INT64_MIN));
            return it != m_byPos.end() && it->first == pos ? it->second : -1;
        }

    private:
        std::vector<std::pair<int64_t, int64_t>> m_byPos; // position, frame
    };

    // Orders the frames as a sequential decode presents them, from what it
    // hands out; start points at the first frame of each keyframe packet.
    void indexFromOutputs(FrameIndexBuilder &index, const DecoderOutputs &outputs,
        const std::vector<PacketInfo> &packets, const Pace &pace)
    {
        int64_t lastDur = 0;
        const std::vector<DecodedFrame> frames = framesOf(outputs, pace, &lastDur);
        if (std::any_of(
                frames.begin(), frames.end(), [](const DecodedFrame &f) { return f.damaged; }))
            index.setDamaged();
        addKeepingSwallowedSlots(index, frames, pace);
        if (index.count() == 0)
            return;
        index.setLastDuration(lastDur);
        const StartPoint head = headOf(packets);
        index.setHead(head);
        index.addStart(head);
        const FirstFrames firstAtPos(index.positions());
        for (const PacketInfo &p : packets) {
            if (!p.key || p.pos < 0)
                continue;
            const int64_t first = firstAtPos.of(p.pos);
            if (first < 0 || first <= index.starts().back().anchor)
                continue;
            index.addStart({ p.pos, p.dts, p.pts, first, false });
        }
    }

    // Frames in the order of the packets' presentation timestamps; where
    // some packets have none, in decoding order with their decoding
    // timestamps (a frame or two off around B-frames), the head of the file first.
    void indexFromTimestamps(
        FrameIndexBuilder &index, const std::vector<PacketInfo> &packets, const Pace &pace)
    {
        std::vector<PacketInfo> usable;
        bool allPts = true;
        for (const PacketInfo &p : packets) {
            if (!p.discard && p.size > 0) {
                usable.push_back(p);
                allPts = allPts && p.pts != AV_NOPTS_VALUE;
            }
        }
        if (usable.empty())
            return;
        if (allPts) {
            std::stable_sort(usable.begin(), usable.end(),
                [](const PacketInfo &a, const PacketInfo &b) { return a.pts < b.pts; });
            usable.erase(
                std::unique(usable.begin(), usable.end(),
                    [](const PacketInfo &a, const PacketInfo &b) { return a.pts == b.pts; }),
                usable.end());
        } else {
            int64_t last = AV_NOPTS_VALUE;
            for (PacketInfo &p : usable) {
                int64_t t = p.dts;
                if (t == AV_NOPTS_VALUE || (last != AV_NOPTS_VALUE && t <= last))
                    t = last == AV_NOPTS_VALUE ? 0 : tsAdd(last, pace.nominal);
                p.pts = last = t;
            }
        }
        indexFromPackets(index, usable, pace);
        index.setHead(headOf(packets));
    }

    // Every frame a sane step after the one before, and the whole length
    // representable.
    bool saneTimeline(const FrameIndexBuilder &index, const Pace &pace)
    {
        const std::vector<int64_t> &ts = index.timestamps();
        for (size_t i = 1; i < ts.size(); ++i) {
            if (!saneStep(ts[i - 1], ts[i], pace))
                return false;
        }
        return tsAdd(tsSub(ts.back(), ts.front()), index.lastDuration()) < tsMax;
    }

    // A timeline that makes sense: frames whose timestamps make none are
    // numbered by their order, at the nominal rate; their pictures are then
    // found by packet position only.
    IndexPtr finish(FrameIndexBuilder &index, const Pace &pace)
    {
        if (!saneDuration(index.lastDuration(), pace))
            index.setLastDuration(pace.nominal);
        if (!saneTimeline(index, pace))
            index.renumberByOrder(av_inv_q(pace.rate));
        return index.build();
    }

    // Keeps the stream's parameters as opened and its packets while they
    // fit in `keptBytes` (the first maxHeadPackets at most).
    class HeadKeeper
    {
    public:
        HeadKeeper(HeadPackets *head, const AVStream &st, int64_t keptBytes)
            : m_head(head)
            , m_keptBytes(keptBytes)
        {
            if (!m_head)
                return;
            m_head->parameters.reset(avcodec_parameters_alloc());
            if (!m_head->parameters
                || avcodec_parameters_copy(m_head->parameters.get(), st.codecpar) < 0)
                throw MediaError("out of memory");
            m_head->timeBase = st.time_base;
        }
        void keep(const AVPacket &pkt)
        {
            if (!m_head || m_full)
                return;
            m_full = m_head->packets.size() >= maxHeadPackets
                || m_head->bytes + pkt.size > m_keptBytes;
            if (m_full)
                return;
            PacketPtr kept = makePacket();
            if (av_packet_ref(kept.get(), &pkt) < 0)
                throw MediaError("out of memory");
            m_head->bytes += pkt.size;
            m_head->packets.push_back(std::move(kept));
        }
        // The file ended: were all its packets kept?
        void end() const
        {
            if (m_head)
                m_head->all = !m_full;
        }

    private:
        HeadPackets *m_head;
        int64_t m_keptBytes;
        bool m_full = false;
    };

    // Every video packet of the file, in file order; the head's packets
    // kept in `head` where it is given, up to `keptBytes`.
    std::vector<PacketInfo> scanPackets(AVFormatContext *fmt, int streamIndex,
        Interrupter *interrupter, bool *damaged, HeadPackets *head, int64_t keptBytes)
    {
        std::vector<PacketInfo> packets;
        PacketPtr pkt = makePacket();
        HeadKeeper keeper(head, *fmt->streams[streamIndex], keptBytes);
        const AVCodecParameters &par = *fmt->streams[streamIndex]->codecpar;
        // Only an index that decoding would order needs the picture headers.
        std::optional<PictureHeaders> headers;
        if (indexNeedsDecoding(fmt))
            headers.emplace(par);
        while (!interrupter->shouldStop()) {
            if (av_read_frame(fmt, pkt.get()) < 0)
                break;
            if (pkt->stream_index == streamIndex) {
                const bool corrupt = (pkt->flags & AV_PKT_FLAG_CORRUPT) != 0;
                *damaged = *damaged || corrupt || brokenUnits(par, *pkt);
                packets.push_back({ pkt->pos, pkt->dts, pkt->pts, pkt->duration,
                    (pkt->flags & AV_PKT_FLAG_KEY) != 0, (pkt->flags & AV_PKT_FLAG_DISCARD) != 0,
                    pkt->size, corrupt, headers ? headers->examine(*pkt) : PictureFacts {} });
                keeper.keep(*pkt);
            }
            av_packet_unref(pkt.get());
        }
        if (interrupter->shouldStop())
            throw MediaError("interrupted");
        keeper.end();
        return packets;
    }

} // namespace

bool indexNeedsDecoding(const AVFormatContext *fmt)
{
    return !quirksOf(fmt).timestampsGiveOrder;
}

IndexPtr buildFrameIndex(const MovieFilePtr &file, Interrupter *interrupter, int threads,
    const std::function<void(IndexPtr)> &provisional, IndexStats *stats, DecodingPass pass,
    StreamProbe probe, int64_t keptHeadBytes)
{
    return buildFrameIndex(
        file, interrupter, [threads] { return threads; }, provisional, stats, pass, probe,
        keptHeadBytes);
}

IndexPtr buildFrameIndex(const MovieFilePtr &file, Interrupter *interrupter,
    const std::function<int()> &threads, const std::function<void(IndexPtr)> &provisional,
    IndexStats *stats, DecodingPass pass, StreamProbe probe, int64_t keptHeadBytes)
{
    FormatPtr fmt = openInput(file, interrupter, probe);
    int streamIndex = findVideoStream(fmt.get());
    if (streamIndex < 0)
        throw MediaError("no video stream");
    AVStream *st = fmt->streams[streamIndex];
    discardAllBut(fmt.get(), streamIndex);
    const ContainerQuirks quirks = quirksOf(fmt.get());
    const bool byteSeek = quirks.seeksByBytes;
    const Pace pace = paceOf(st);
    bool damaged = false;
    // The head's packets, for the check of a decoding pass that may not need to read them again.
    HeadPackets head;
    const bool keepHead = quirks.decodesFromPackets && pass == DecodingPass::AsNeeded;
    std::vector<PacketInfo> packets = scanPackets(
        fmt.get(), streamIndex, interrupter, &damaged, keepHead ? &head : nullptr, keptHeadBytes);

    FrameIndexBuilder index(st->time_base);
    index.setByteSeek(byteSeek);
    if (damaged)
        index.setDamaged();
    if (timestampsReliable(fmt.get(), packets, pace)) {
        indexFromPackets(index, packets, pace);
        index.setHead(headOf(packets));
    } else {
        // Until the decoding pass is done, the timestamps give a near order.
        if (provisional) {
            FrameIndexBuilder near(st->time_base);
            near.setByteSeek(byteSeek);
            near.setProvisional();
            indexFromTimestamps(near, packets, pace);
            if (near.count() > 0)
                provisional(finish(near, pace));
        }
        index.setDecoded();
        IndexStats cost;
        std::optional<DecoderOutputs> outputs;
        // Frame threads flag damage only now and then, and the flags decide
        // which slots a damaged stretch keeps: a stream with damage seen,
        // by the packet scan or by the pass, is decoded on one thread, whose
        // outputs and flags are the same in every run.
        int passThreads = damaged ? 1 : threads();
        for (;;) {
            if (quirks.decodesFromPackets && pass == DecodingPass::AsNeeded)
                outputs = outputsFromPackets(file, fmt.get(), streamIndex, packets, head,
                    passThreads, interrupter, &cost.decodedFrames);
            if (outputs && st->codecpar->codec_id == AV_CODEC_ID_MPEG4)
                index.setDamageUnchecked();
            if (!outputs && !interrupter->shouldStop()) {
                outputs = decodeWholeStream(file, streamIndex, passThreads, interrupter);
                cost.decodedFrames += int64_t(outputs->size());
                cost.wholeStreamDecoded = true;
            }
            if (passThreads == 1 || !outputs || !anyDamaged(*outputs))
                break;
            passThreads = 1;
            outputs.reset();
        }
        if (stats)
            *stats = cost;
        if (interrupter->shouldStop())
            throw MediaError("interrupted");
        indexFromOutputs(index, *outputs, packets, pace);
        if (interrupter->shouldStop())
            throw MediaError("interrupted");
    }
    if (index.count() == 0)
        throw MediaError("no decodable video frames");
    return finish(index, pace);
}

} // namespace media
