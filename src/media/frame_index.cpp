#include "frame_index.h"

#include "timestamps.h"

#include <algorithm>
#include <cstring>

namespace media {

double FrameIndex::timeOf(int64_t n) const
{
    if (ts.empty())
        return 0;
    n = std::clamp<int64_t>(n, 0, count() - 1);
    return tsSeconds(tsSub(ts[n], ts[0]), timeBase);
}

double FrameIndex::duration() const
{
    if (ts.empty())
        return 0;
    return tsSeconds(tsAdd(tsSub(ts.back(), ts[0]), lastDuration), timeBase);
}

int64_t FrameIndex::frameAt(double seconds) const
{
    if (ts.empty() || !(seconds > 0))
        return 0;
    // Last frame whose time is at most t, with one microsecond of tolerance,
    // compared in whole timestamps so that rounding never moves a frame.
    const int64_t rel = tsFloorTicks(seconds + 1e-6, timeBase);
    if (rel >= tsSub(ts.back(), ts[0]))
        return count() - 1;
    auto it = std::upper_bound(ts.begin(), ts.end(), tsAdd(ts[0], rel));
    return std::max<int64_t>(0, int64_t(it - ts.begin()) - 1);
}

const StartPoint &FrameIndex::startFor(int64_t n) const
{
    auto it = std::upper_bound(starts.begin(), starts.end(), n,
        [](int64_t v, const StartPoint &s) { return v < s.anchor; });
    return it == starts.begin() ? starts.front() : *(it - 1);
}

int64_t FrameIndex::identify(int64_t packetPos, int64_t timestamp) const
{
    if (packetPos >= 0) {
        auto it = m_byPos.find(packetPos);
        if (it != m_byPos.end())
            return it->second;
    }
    if (timestamp != AV_NOPTS_VALUE) {
        auto it = m_byTs.find(timestamp);
        if (it != m_byTs.end())
            return it->second;
    }
    return -1;
}

// Keeps in `map` only the keys that belong to exactly one frame.
static void addUnique(std::unordered_map<int64_t, int64_t> &map,
    std::unordered_map<int64_t, int> &seen, int64_t key, int64_t frame)
{
    if (++seen[key] == 1)
        map[key] = frame;
    else
        map.erase(key);
}

void FrameIndex::buildLookups(const std::vector<bool> &tsReliable)
{
    std::unordered_map<int64_t, int> seenPos, seenTs;
    for (int64_t i = 0; i < count(); ++i) {
        if (pos[i] >= 0)
            addUnique(m_byPos, seenPos, pos[i], i);
        if (tsReliable[i])
            addUnique(m_byTs, seenTs, ts[i], i);
    }
}

namespace {

    struct PacketInfo
    {
        int64_t pos, dts, pts, duration;
        bool key, discard;
        int size;
    };

    // The longest time between two consecutive frames that a clip can mean
    // (a slide show holds a picture for minutes); a longer step, or one that
    // does not fit in 64 bits, is a damaged or hostile timestamp.
    constexpr int64_t maxFrameStepSeconds = 24 * 3600;
    // Frame rates outside these are taken for damage, and 25 is assumed.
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
            rate = { 25, 1 };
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
        const char *name = fmt->iformat->name;
        if (!std::strstr(name, "mov") && !std::strstr(name, "matroska"))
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
        FrameIndex &index, const std::vector<PacketInfo> &packets, const Pace &pace)
    {
        std::vector<std::pair<int64_t, int64_t>> frames; // pts, pos
        std::vector<int64_t> durations;
        for (const PacketInfo &p : packets) {
            if (!p.discard)
                frames.push_back({ p.pts, p.pos });
        }
        std::sort(frames.begin(), frames.end());
        for (auto &[pts, pos] : frames) {
            index.ts.push_back(pts);
            index.pos.push_back(pos);
        }
        // The last frame lasts as long as its packet says, else as long as the one before.
        int64_t last = 0;
        for (const PacketInfo &p : packets) {
            if (!p.discard && p.pts == index.ts.back())
                last = p.duration;
        }
        if (last <= 0)
            last = index.count() > 1 ? tsSub(index.ts.back(), index.ts[index.count() - 2])
                                     : pace.nominal;
        index.lastDuration = last;
        for (const PacketInfo &p : packets) {
            if (!p.key)
                continue;
            StartPoint s { p.pos, p.dts, p.pts, 0, false };
            s.anchor = std::lower_bound(index.ts.begin(), index.ts.end(), p.pts) - index.ts.begin();
            if (s.anchor < index.count())
                index.starts.push_back(s);
        }
    }

    // Orders the frames as a sequential decode presents them.
    void indexFromDecoding(FrameIndex &index, const std::string &path, int streamIndex,
        const std::vector<PacketInfo> &packets, int threads, Interrupter *interrupter,
        std::vector<bool> &tsReliable)
    {
        // A fresh demuxer reads the file from its head exactly as a sequential decode does.
        FormatPtr fmtOwner = openInput(path, interrupter);
        AVFormatContext *fmt = fmtOwner.get();
        if (streamIndex >= int(fmt->nb_streams))
            throw MediaError("the streams changed while reading");
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            if (int(i) != streamIndex)
                fmt->streams[i]->discard = AVDISCARD_ALL;
        }
        AVStream *st = fmt->streams[streamIndex];
        // Half the threads, leaving the rest to the frames the user asks for; no
        // deblocking, which changes pixels only, never which frames come out or when.
        CodecPtr dec = openDecoder(st, std::max(1, threads / 2));
        dec->skip_loop_filter = AVDISCARD_ALL;
        const Pace pace = paceOf(st);
        PacketPtr pkt = makePacket();
        AvFramePtr frame = makeFrame();
        std::vector<int64_t> frameDur;
        auto take = [&] {
            while (avcodec_receive_frame(dec.get(), frame.get()) >= 0) {
                int64_t t = frame->best_effort_timestamp;
                bool reliable = t != AV_NOPTS_VALUE
                    && (index.ts.empty() || saneStep(index.ts.back(), t, pace));
                if (!reliable)
                    t = index.ts.empty() ? 0 : tsAdd(index.ts.back(), frameDur.back());
                index.ts.push_back(t);
                index.pos.push_back(frame->pkt_pos);
                tsReliable.push_back(reliable);
                frameDur.push_back(
                    saneDuration(frame->pkt_duration, pace) ? frame->pkt_duration : pace.nominal);
                av_frame_unref(frame.get());
            }
        };
        while (!interrupter->shouldStop()) {
            int err = av_read_frame(fmt, pkt.get());
            if (err < 0)
                break;
            if (pkt->stream_index == streamIndex) {
                // A broken packet is dropped, as a sequential decode does.
                if (avcodec_send_packet(dec.get(), pkt.get()) == AVERROR(EAGAIN)) {
                    take();
                    avcodec_send_packet(dec.get(), pkt.get());
                }
                take();
            }
            av_packet_unref(pkt.get());
        }
        avcodec_send_packet(dec.get(), nullptr);
        take();
        if (index.ts.empty())
            return;
        index.lastDuration = frameDur.back();
        index.starts.push_back(headOf(packets));
        std::unordered_map<int64_t, int64_t> firstAtPos;
        for (int64_t i = index.count() - 1; i >= 0; --i) {
            if (index.pos[i] >= 0)
                firstAtPos[index.pos[i]] = i;
        }
        for (const PacketInfo &p : packets) {
            if (!p.key || p.pos < 0)
                continue;
            auto it = firstAtPos.find(p.pos);
            if (it == firstAtPos.end() || it->second <= index.starts.back().anchor)
                continue;
            index.starts.push_back({ p.pos, p.dts, p.pts, it->second, false });
        }
    }

} // namespace

namespace {

    // Every frame a sane step after the one before, and the whole length
    // representable.
    bool saneTimeline(const FrameIndex &index, const Pace &pace)
    {
        for (int64_t i = 1; i < index.count(); ++i) {
            if (!saneStep(index.ts[i - 1], index.ts[i], pace))
                return false;
        }
        return tsAdd(tsSub(index.ts.back(), index.ts.front()), index.lastDuration) < tsMax;
    }

    // Frames whose timestamps make no sense are numbered by their order, at
    // the nominal rate; their pictures are then found by packet position only.
    void numberByOrder(FrameIndex &index, std::vector<bool> &tsReliable, const Pace &pace)
    {
        index.timeBase = av_inv_q(pace.rate);
        for (int64_t i = 0; i < index.count(); ++i)
            index.ts[i] = i;
        index.lastDuration = 1;
        tsReliable.assign(index.ts.size(), false);
    }

    // A timeline that makes sense, start points one per anchor (the last in
    // the file, nearest its frames), then the lookups.
    void finish(FrameIndex &index, std::vector<bool> tsReliable, const Pace &pace)
    {
        if (!saneDuration(index.lastDuration, pace))
            index.lastDuration = pace.nominal;
        if (!saneTimeline(index, pace))
            numberByOrder(index, tsReliable, pace);
        auto &starts = index.starts;
        std::stable_sort(starts.begin(), starts.end(),
            [](const StartPoint &a, const StartPoint &b) { return a.anchor < b.anchor; });
        std::vector<StartPoint> unique;
        for (const StartPoint &s : starts) {
            if (!unique.empty() && unique.back().anchor == s.anchor)
                unique.back() = s;
            else
                unique.push_back(s);
        }
        starts = std::move(unique);
        index.buildLookups(tsReliable);
    }

    // Frames in the order of the packets' timestamps (decoding timestamps where
    // a packet has no presentation timestamp), the head of the file first.
    // Frames in the order of the packets' presentation timestamps; where
    // some packets have none, in decoding order with their decoding
    // timestamps (a frame or two off around B-frames), the head of the file first.
    void indexFromTimestamps(FrameIndex &index, std::vector<PacketInfo> packets, const Pace &pace)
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
        if (index.starts.empty() || index.starts.front().anchor != 0)
            index.starts.insert(index.starts.begin(), headOf(packets));
    }

} // namespace

IndexPtr buildFrameIndex(const std::string &path, Interrupter *interrupter, int threads,
    const std::function<void(IndexPtr)> &provisional)
{
    FormatPtr fmt = openInput(path, interrupter);
    int streamIndex = findVideoStream(fmt.get());
    if (streamIndex < 0)
        throw MediaError("no video stream");
    AVStream *st = fmt->streams[streamIndex];
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        if (int(i) != streamIndex)
            fmt->streams[i]->discard = AVDISCARD_ALL;
    }

    auto index = std::make_shared<FrameIndex>();
    index->timeBase = st->time_base;
    const char *name = fmt->iformat->name;
    index->byteSeek = !std::strcmp(name, "mpeg") || !std::strcmp(name, "mpegts");

    std::vector<PacketInfo> packets;
    PacketPtr pkt = makePacket();
    while (!interrupter->shouldStop()) {
        int err = av_read_frame(fmt.get(), pkt.get());
        if (err < 0)
            break;
        if (pkt->stream_index == streamIndex) {
            packets.push_back(
                { pkt->pos, pkt->dts, pkt->pts, pkt->duration, (pkt->flags & AV_PKT_FLAG_KEY) != 0,
                    (pkt->flags & AV_PKT_FLAG_DISCARD) != 0, pkt->size });
        }
        av_packet_unref(pkt.get());
    }
    if (interrupter->shouldStop())
        throw MediaError("interrupted");

    const Pace pace = paceOf(st);
    std::vector<bool> tsReliable;
    if (timestampsReliable(fmt.get(), packets, pace)) {
        indexFromPackets(*index, packets, pace);
        tsReliable.assign(index->ts.size(), true);
        // The head of the file is always a start point.
        if (index->starts.empty() || index->starts.front().anchor != 0)
            index->starts.insert(index->starts.begin(), headOf(packets));
    } else {
        // Until the decoding pass is done, the timestamps give a near order.
        if (provisional) {
            auto near = std::make_shared<FrameIndex>();
            near->timeBase = index->timeBase;
            near->byteSeek = index->byteSeek;
            near->provisional = true;
            indexFromTimestamps(*near, packets, pace);
            if (!near->ts.empty()) {
                finish(*near, std::vector<bool>(near->ts.size(), true), pace);
                provisional(near);
            }
        }
        index->decoded = true;
        indexFromDecoding(*index, path, streamIndex, packets, threads, interrupter, tsReliable);
        if (interrupter->shouldStop())
            throw MediaError("interrupted");
    }
    if (index->ts.empty())
        throw MediaError("no decodable video frames");
    finish(*index, std::move(tsReliable), pace);
    return index;
}

} // namespace media
