// SPDX-License-Identifier: GPL-3.0-or-later
#include "timestamp_index.h"

#include "container_quirks.h"
#include "timestamps.h"
#include "unique_keys.h"

#include <algorithm>

namespace media {

namespace {

    // Consecutive frames that must agree between the prediction and a real
    // decode before the decoder counts as settled: longer than any reorder
    // delay (16 frames in H.264) plus the frame threads' delay.
    constexpr size_t settledRun = 40;
    // The same for the MPEG-1/2/4 decoders, which hold back one reference
    // picture at most: longer than the leading pictures of an open GOP that
    // a decode from its keyframe drops, and than a GOP of the usual length.
    constexpr size_t settledRunOneBehind = 16;
    // Frames of packets this close to a junction or a damaged packet must be
    // among those its check confirmed: the ones a reordering decoder could
    // move across it, or the damage could reach.
    constexpr size_t checkReach = 16;
    // A junction's check goes on this far past it.
    constexpr size_t pastJunctionPackets = 2 * settledRun;
    // A byte seek lands this far before the keyframe a check starts at.
    constexpr int64_t seekLeadIn = 256 << 10;
    // A jump forward of the decoding timestamps longer than this is a
    // junction too (a new recording whose timestamps go on later).
    constexpr int64_t junctionJumpSeconds = 1;
    // More places to check than this and the whole stream is decoded instead.
    constexpr size_t maxChecks = 16;

    // How the decoder orders its frames, as far as the packets show it.
    enum class Order {
        ByPts, // by presentation timestamp (H.264, HEVC: every packet has one)
        OneBehind, // MPEG-1/2/4: a reference picture comes out when the next one goes in
        AsDecoded, // the same without delay (low-delay streams)
    };

    size_t settledRunOf(Order order)
    {
        return order == Order::ByPts ? settledRun : settledRunOneBehind;
    }

    // Checks start at the last keyframe at least this many packets before
    // the place they check: decoding from a keyframe settles within
    // checkReach frames (the leading pictures of an open GOP), and a settled
    // run must agree after that.
    size_t checkLeadPackets(Order order)
    {
        return settledRunOf(order) + checkReach;
    }

    // A prediction: the outputs, and for each packet the output it gives.
    struct Prediction
    {
        Order order;
        DecoderOutputs outputs;
        std::vector<size_t> frameOf; // by packet index; SIZE_MAX for packets that give none
        UniqueKeys byPos; // the output of each position that only one output has

        void findPositions()
        {
            byPos.reserve(outputs.size());
            for (size_t j = 0; j < outputs.size(); ++j) {
                if (outputs[j].pos >= 0)
                    byPos.add(outputs[j].pos, int64_t(j));
            }
            byPos.seal();
        }
    };

    bool usable(const PacketInfo &p)
    {
        return !p.discard && p.size > 0;
    }

    // Every packet one whole frame picture with a decoding timestamp (and a
    // presentation timestamp where the order needs one).
    bool readablePackets(const PacketInfos &packets, bool needPts)
    {
        bool any = false;
        for (const PacketInfo &p : packets) {
            // An empty packet (a frame an AVI recording dropped) is one the
            // decoder refuses, which marks the next frame: left to decoding.
            if (!p.discard && p.size <= 0)
                return false;
            if (!usable(p))
                continue;
            if (!p.picture.wholeFrame || p.dts == AV_NOPTS_VALUE)
                return false;
            if (needPts && p.pts == AV_NOPTS_VALUE)
                return false;
            any = true;
        }
        return any;
    }

    // The packets (by index) where the decoding timestamps go back, or jump
    // forward by more than `jump`: recordings joined, a timestamp reset.
    std::vector<size_t> junctionsOf(const PacketInfos &packets, int64_t jump)
    {
        std::vector<size_t> out;
        int64_t lastDts = AV_NOPTS_VALUE;
        for (size_t k = 0; k < packets.size(); ++k) {
            const PacketInfo &p = packets[k];
            if (!usable(p))
                continue;
            if (lastDts != AV_NOPTS_VALUE && (p.dts <= lastDts || tsSub(p.dts, lastDts) > jump))
                out.push_back(k);
            lastDts = p.dts;
        }
        return out;
    }

    DecoderOutput outputOf(const PacketInfo &p, int64_t pktDts)
    {
        return { p.pts, pktDts, AV_NOPTS_VALUE, p.pos, p.duration, false };
    }

    // Between junctions, the frames in presentation-timestamp order, each
    // its own packet's timestamp as the best effort (the decoder counts a
    // junction's decoding timestamps as wrong before its presentation ones,
    // so it keeps choosing these); none without distinct timestamps.
    std::optional<Prediction> predictByPts(
        const PacketInfos &packets, const std::vector<size_t> &junctions)
    {
        Prediction pred { Order::ByPts, {}, std::vector<size_t>(packets.size(), SIZE_MAX), {} };
        size_t next = 0;
        for (size_t from = 0; from < packets.size();) {
            const size_t to = next < junctions.size() ? junctions[next++] : packets.size();
            std::vector<size_t> segment;
            for (size_t k = from; k < to; ++k) {
                if (usable(packets[k]))
                    segment.push_back(k);
            }
            std::stable_sort(segment.begin(), segment.end(),
                [&](size_t a, size_t b) { return packets[a].pts < packets[b].pts; });
            for (size_t i = 0; i < segment.size(); ++i) {
                if (i > 0 && packets[segment[i]].pts == packets[segment[i - 1]].pts)
                    return std::nullopt;
                pred.frameOf[segment[i]] = pred.outputs.size();
                pred.outputs.push_back(outputOf(packets[segment[i]], AV_NOPTS_VALUE));
                pred.outputs.back().bestEffort = pred.outputs.back().pts;
            }
            from = to;
        }
        return pred;
    }

    // Best-effort timestamps as the decoder chooses them, from the first frame on.
    void guessBestEffort(DecoderOutputs &outputs)
    {
        BestEffortGuess guess;
        for (DecoderOutput &o : outputs)
            o.bestEffort = guess.next(o.pts, o.pktDts);
    }

    // MPEG-1/2/4 output order: B-pictures at once, a reference picture when
    // the next reference picture is decoded (at once in low-delay streams),
    // each stamped with the decoding timestamp of the packet then decoded.
    Prediction predictInDecodingOrder(const PacketInfos &packets, bool delayed)
    {
        Prediction pred { delayed ? Order::OneBehind : Order::AsDecoded, {},
            std::vector<size_t>(packets.size(), SIZE_MAX), {} };
        size_t held = SIZE_MAX;
        auto emit = [&](size_t k, int64_t pktDts) {
            pred.frameOf[k] = pred.outputs.size();
            pred.outputs.push_back(outputOf(packets[k], pktDts));
        };
        for (size_t k = 0; k < packets.size(); ++k) {
            const PacketInfo &p = packets[k];
            if (!usable(p))
                continue;
            if (!delayed || p.picture.type == AV_PICTURE_TYPE_B) {
                emit(k, p.dts);
                continue;
            }
            if (held != SIZE_MAX)
                emit(held, p.dts);
            held = k;
        }
        if (held != SIZE_MAX)
            emit(held, AV_NOPTS_VALUE);
        guessBestEffort(pred.outputs);
        return pred;
    }

    // The frame a prediction and a decode both describe. The predicted
    // packet-time stamp is compared only where the prediction knows it.
    bool sameFrame(const DecoderOutput &decoded, const DecoderOutput &predicted, Order order)
    {
        return decoded.pos == predicted.pos && decoded.pts == predicted.pts
            && decoded.duration == predicted.duration && !decoded.damaged
            && (order == Order::ByPts ? decoded.bestEffort == predicted.bestEffort
                                      : decoded.pktDts == predicted.pktDts);
    }

    // Where a decode, once settled, agrees with the prediction to its end:
    // decoded[decoded..] equals predicted[predicted..], for `run` frames.
    struct Alignment
    {
        size_t decoded, predicted, run;
    };

    std::optional<Alignment> align(const DecoderOutputs &decoded, const Prediction &pred)
    {
        const DecoderOutputs &predicted = pred.outputs;
        for (size_t i = 0; i + settledRunOf(pred.order) <= decoded.size(); ++i) {
            const int64_t at = pred.byPos.find(decoded[i].pos);
            if (at < 0)
                continue;
            const size_t j = size_t(at), run = decoded.size() - i;
            if (j + run > predicted.size())
                return std::nullopt;
            bool agree = true;
            for (size_t k = 0; agree && k < run; ++k)
                agree = sameFrame(decoded[i + k], predicted[j + k], pred.order);
            if (agree)
                return Alignment { i, j, run };
        }
        return std::nullopt;
    }

    // The decoder's own outputs at the head, then the prediction; the best
    // effort timestamps as the decoder chooses them, which the decoded head
    // must confirm.
    std::optional<DecoderOutputs> splice(
        const DecoderOutputs &head, const Prediction &pred, Alignment at)
    {
        DecoderOutputs out(head.begin(), head.begin() + at.decoded);
        out.insert(out.end(), pred.outputs.begin() + at.predicted, pred.outputs.end());
        if (pred.order != Order::ByPts)
            guessBestEffort(out);
        for (size_t k = 0; k < head.size(); ++k) {
            if (out[k].bestEffort != head[k].bestEffort || head[k].damaged)
                return std::nullopt;
        }
        return out;
    }

    // A demuxer on the video stream alone.
    FormatPtr openStream(const MovieFilePtr &file, int streamIndex, Interrupter *interrupter)
    {
        FormatPtr fmt = openInput(file, interrupter);
        if (streamIndex >= int(fmt->nb_streams))
            throw MediaError("the streams changed while reading");
        discardAllBut(fmt.get(), streamIndex);
        return fmt;
    }

    // Decodes the head of the file until it agrees with one of the
    // predictions; the whole file's outputs when it ends first. The packets
    // the index pass kept come first, then, where they were not enough, the
    // rest from a fresh demuxer that reads the file from its head.
    struct Head
    {
        DecoderOutputs outputs;
        bool wholeFile = false;
    };

    Head decodeHead(const MovieFilePtr &file, int streamIndex, int threads,
        Interrupter *interrupter, const HeadPackets &kept,
        const std::vector<Prediction> &predictions)
    {
        OutputDecoder dec(*kept.parameters, kept.timeBase, threads);
        size_t shortestRun = settledRun;
        for (const Prediction &pred : predictions)
            shortestRun = std::min(shortestRun, settledRunOf(pred.order));
        auto settled = [&] {
            if (dec.outputs().size() < shortestRun)
                return false;
            return std::any_of(predictions.begin(), predictions.end(),
                [&](const Prediction &pred) { return align(dec.outputs(), pred).has_value(); });
        };
        size_t fed = 0;
        for (const PacketPtr &pkt : kept.packets) {
            if (interrupter->shouldStop() || fed >= maxHeadPackets)
                return {};
            dec.feed(*pkt);
            ++fed;
            if (settled())
                return { dec.take(), false };
        }
        if (kept.all) {
            dec.drain();
            return { dec.take(), true };
        }
        FormatPtr fmt = openStream(file, streamIndex, interrupter);
        PacketPtr pkt = makePacket();
        size_t skipped = 0;
        while (!interrupter->shouldStop() && fed < maxHeadPackets) {
            if (av_read_frame(fmt.get(), pkt.get()) < 0) {
                dec.drain();
                return { dec.take(), true };
            }
            if (pkt->stream_index == streamIndex && skipped < kept.packets.size()) {
                ++skipped;
            } else if (pkt->stream_index == streamIndex) {
                dec.feed(*pkt);
                ++fed;
            }
            av_packet_unref(pkt.get());
            if (settled())
                return { dec.take(), false };
        }
        return {};
    }

    // Places the demuxer before `packet`: program and transport streams by
    // bytes, others (AVI) by its decoding timestamp.
    bool seekBefore(AVFormatContext *fmt, int streamIndex, const PacketInfo &packet)
    {
        if (quirksOf(fmt).seeksByBytes)
            return av_seek_frame(
                       fmt, -1, std::max<int64_t>(0, packet.pos - seekLeadIn), AVSEEK_FLAG_BYTE)
                >= 0;
        return av_seek_frame(fmt, streamIndex, packet.dts, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // Decodes, with a fresh decoder, from packet `start` for `count` packets
    // or to the end of the file, which drains the decoder; `fmt` is a
    // demuxer of the stream alone that seeks there. Nothing when the packet
    // is not found.
    DecoderOutputs decodeStretch(AVFormatContext *fmt, int streamIndex, int threads,
        Interrupter *interrupter, const PacketInfos &packets, size_t start, size_t count)
    {
        const int64_t pos = start == SIZE_MAX ? -1 : packets[start].pos;
        if (pos >= 0 && !seekBefore(fmt, streamIndex, packets[start]))
            return {};
        OutputDecoder dec(fmt->streams[streamIndex], threads);
        PacketPtr pkt = makePacket();
        bool started = pos < 0;
        size_t fed = 0;
        bool atEnd = false;
        while (!interrupter->shouldStop() && fed < count) {
            if (av_read_frame(fmt, pkt.get()) < 0) {
                atEnd = true;
                break;
            }
            if (pkt->stream_index == streamIndex) {
                started = started || pkt->pos == pos;
                if (started) {
                    dec.feed(*pkt);
                    ++fed;
                }
            }
            av_packet_unref(pkt.get());
        }
        if (!started || interrupter->shouldStop())
            return {};
        if (atEnd)
            dec.drain();
        return dec.take();
    }

    // The last keyframe with a known position at least `before` packets
    // before packet `at` (SIZE_MAX: the head of the file).
    size_t keyframeBefore(const PacketInfos &packets, size_t at, size_t before)
    {
        size_t counted = 0;
        for (size_t k = std::min(at, packets.size()); k-- > 0;) {
            if (counted >= before && packets[k].key && packets[k].pos >= 0)
                return k;
            counted += usable(packets[k]);
        }
        return SIZE_MAX;
    }

    // For the MPEG-1/2 decoder: the last I-picture's keyframe packet (a
    // program stream flags every packet a keyframe), with a known position,
    // after which at least `run` packets give a frame when decoding starts
    // there: in decoding order the B-pictures right after it (an open GOP's
    // leading pictures, which refer to a picture before it) give none; the
    // MPEG-4 decoder gives them. SIZE_MAX: none such.
    size_t intraLeavingRun(const PacketInfos &packets, size_t run)
    {
        size_t after = 0, leading = 0; // usable packets after k; B-pictures right after k
        for (size_t k = packets.size(); k-- > 0;) {
            const PacketInfo &p = packets[k];
            if (p.key && p.picture.type == AV_PICTURE_TYPE_I && p.pos >= 0
                && after - leading >= run)
                return k;
            if (!usable(packets[k]))
                continue;
            leading = packets[k].picture.type == AV_PICTURE_TYPE_B ? leading + 1 : 0;
            ++after;
        }
        return SIZE_MAX;
    }

    // The tail decode, once settled, gives exactly the last predicted frames.
    bool tailAgrees(const DecoderOutputs &tail, const Prediction &pred)
    {
        std::optional<Alignment> at = align(tail, pred);
        return at && at->predicted + at->run == pred.outputs.size();
    }

    // The places a decode must confirm: the junctions, and the packets the
    // demuxer found damaged (which can be whole: two recordings joined break
    // the transport stream's packet count, not the pictures).
    std::vector<size_t> checksOf(const PacketInfos &packets, std::vector<size_t> junctions)
    {
        for (size_t k = 0; k < packets.size(); ++k) {
            if (packets[k].corrupt && usable(packets[k]))
                junctions.push_back(k);
        }
        std::sort(junctions.begin(), junctions.end());
        junctions.erase(std::unique(junctions.begin(), junctions.end()), junctions.end());
        return junctions;
    }

    // The frames a decode confirmed: predicted[from, to).
    struct Confirmed
    {
        size_t from = 0, to = 0;
    };

    // The frames of the packets near packet `at` are all confirmed.
    bool covers(Confirmed range, const Prediction &pred, const PacketInfos &packets, size_t at)
    {
        const size_t from = at > checkReach ? at - checkReach : 0;
        for (size_t k = from; k < std::min(packets.size(), at + checkReach); ++k) {
            const size_t frame = pred.frameOf[k];
            if (usable(packets[k]) && (frame < range.from || frame >= range.to))
                return false;
        }
        return true;
    }

    // The predictions worth checking for this codec.
    std::vector<Prediction> predictionsFor(
        AVCodecID codec, const PacketInfos &packets, const std::vector<size_t> &junctions)
    {
        std::vector<Prediction> out;
        if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) {
            if (!readablePackets(packets, true))
                return out;
            if (std::optional<Prediction> byPts = predictByPts(packets, junctions))
                out.push_back(std::move(*byPts));
        } else if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO
            || codec == AV_CODEC_ID_MPEG4) {
            if (!readablePackets(packets, false))
                return out;
            out.push_back(predictInDecodingOrder(packets, true));
            out.push_back(predictInDecodingOrder(packets, false));
        }
        for (Prediction &pred : out)
            pred.findPositions();
        return out;
    }

    // The checks of a prediction the head agreed with: the tail, and every
    // junction and damaged packet.
    class Checker
    {
    public:
        // `scanned`: the demuxer of the stream alone that read the packets,
        // which the checks seek with.
        Checker(const MovieFilePtr &file, AVFormatContext *scanned, int streamIndex, int threads,
            Interrupter *interrupter, const PacketInfos &packets, int64_t *decodedFrames)
            : m_file(file)
            , m_scanned(scanned)
            , m_stream(streamIndex)
            , m_threads(threads)
            , m_interrupter(interrupter)
            , m_packets(packets)
            , m_decoded(decodedFrames)
        {
            const AVCodecID codec = scanned->streams[streamIndex]->codecpar->codec_id;
            m_dropsLeadingPictures
                = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
        }

        // From the last keyframe that leaves a settled run before the end
        // (a closed GOP agrees from its keyframe on; for the MPEG-1/2
        // decoder, which drops an open GOP's leading pictures, a run after
        // those), else, where decoding from there settles too late, from the
        // last one a check's lead before the end. A file too short for a
        // keyframe that far before its end is decoded from its head.
        bool tail(const Prediction &pred)
        {
            const size_t nearest = m_dropsLeadingPictures
                ? intraLeavingRun(m_packets, settledRunOf(pred.order))
                : keyframeBefore(m_packets, m_packets.size(), settledRunOf(pred.order));
            const size_t safe
                = keyframeBefore(m_packets, m_packets.size(), checkLeadPackets(pred.order));
            if (nearest != safe && tailAgrees(stretch(nearest, SIZE_MAX), pred))
                return true;
            return tailAgrees(stretch(safe, SIZE_MAX), pred);
        }

        // A decode through a junction or a damaged packet confirms the
        // frames of the packets near it (one decode serves places close together).
        bool around(const Prediction &pred, size_t at)
        {
            if (covers(m_confirmed, pred, m_packets, at))
                return true;
            const size_t start = keyframeBefore(m_packets, at, checkLeadPackets(pred.order));
            const size_t from = start == SIZE_MAX ? 0 : start;
            std::optional<Alignment> found
                = align(stretch(start, at - from + pastJunctionPackets), pred);
            if (!found)
                return false;
            m_confirmed = { found->predicted, found->predicted + found->run };
            return covers(m_confirmed, pred, m_packets, at);
        }

    private:
        // From the head of the file (SIZE_MAX) a fresh demuxer reads it as a
        // sequential decode does.
        DecoderOutputs stretch(size_t start, size_t count)
        {
            FormatPtr fresh;
            if (start == SIZE_MAX)
                fresh = openStream(m_file, m_stream, m_interrupter);
            DecoderOutputs out = decodeStretch(fresh ? fresh.get() : m_scanned, m_stream, m_threads,
                m_interrupter, m_packets, start, count);
            *m_decoded += int64_t(out.size());
            return out;
        }

        const MovieFilePtr &m_file;
        AVFormatContext *m_scanned;
        int m_stream, m_threads;
        Interrupter *m_interrupter;
        const PacketInfos &m_packets;
        int64_t *m_decoded;
        bool m_dropsLeadingPictures; // decoding from a keyframe drops an open GOP's B-pictures
        Confirmed m_confirmed;
    };

} // namespace

std::optional<DecoderOutputs> outputsFromPackets(const MovieFilePtr &file, AVFormatContext *scanned,
    int streamIndex, const PacketInfos &packets, const HeadPackets &kept, int threads,
    Interrupter *interrupter, int64_t *decodedFrames)
{
    const AVStream *st = scanned->streams[streamIndex];
    const AVCodecID codec = st->codecpar->codec_id;
    const int64_t jump = tsRescale(junctionJumpSeconds, { 1, 1 }, st->time_base);
    const std::vector<size_t> junctions = junctionsOf(packets, jump);
    const std::vector<size_t> checks = checksOf(packets, junctions);
    if (checks.size() > maxChecks)
        return std::nullopt;
    const std::vector<Prediction> predictions = predictionsFor(codec, packets, junctions);
    if (predictions.empty())
        return std::nullopt;
    Head head = decodeHead(file, streamIndex, threads, interrupter, kept, predictions);
    *decodedFrames += int64_t(head.outputs.size());
    if (head.wholeFile)
        return std::move(head.outputs);
    Checker check(file, scanned, streamIndex, threads, interrupter, packets, decodedFrames);
    for (const Prediction &pred : predictions) {
        std::optional<Alignment> at = align(head.outputs, pred);
        if (!at)
            continue;
        std::optional<DecoderOutputs> out = splice(head.outputs, pred, *at);
        if (!out || !check.tail(pred))
            return std::nullopt;
        for (size_t at : checks) {
            if (!check.around(pred, at))
                return std::nullopt;
        }
        return out;
    }
    return std::nullopt;
}

} // namespace media
