#include "timestamp_index.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace media {

namespace {

    // Consecutive frames that must agree between the prediction and a real
    // decode before the decoder counts as settled: longer than any reorder
    // delay (16 frames in H.264) plus the frame threads' delay.
    constexpr size_t settledRun = 40;
    // The head of the file is decoded until it agrees for settledRun frames;
    // a decode that has not settled after this many packets is not trusted.
    constexpr size_t maxHeadPackets = 1500;
    // The tail check starts at a keyframe at least this many packets before
    // the end (decoding from it settles within settledRun frames).
    constexpr size_t tailPackets = 2 * settledRun;
    // A byte seek lands this far before the keyframe the tail check starts at.
    constexpr int64_t tailSeekLeadIn = 256 << 10;

    // How the decoder orders its frames, as far as the packets show it.
    enum class Order {
        ByPts, // by presentation timestamp (H.264, HEVC: every packet has one)
        OneBehind, // MPEG-1/2: a reference picture comes out when the next one goes in
        AsDecoded, // MPEG-1/2 without delay (low-delay streams)
    };

    bool usable(const PacketInfo &p)
    {
        return !p.discard && p.size > 0;
    }

    // Every packet one whole frame picture, and its decoding timestamps
    // strictly increasing: no reset or jump back that reorders the decoder's
    // output across recordings.
    bool plainPackets(const PacketInfos &packets, bool needPts)
    {
        int64_t lastDts = AV_NOPTS_VALUE;
        for (const PacketInfo &p : packets) {
            if (!usable(p))
                continue;
            if (!p.picture.wholeFrame || p.dts == AV_NOPTS_VALUE)
                return false;
            if (needPts && p.pts == AV_NOPTS_VALUE)
                return false;
            if (lastDts != AV_NOPTS_VALUE && p.dts <= lastDts)
                return false;
            lastDts = p.dts;
        }
        return lastDts != AV_NOPTS_VALUE;
    }

    DecoderOutput outputOf(const PacketInfo &p, int64_t pktDts)
    {
        return { p.pts, pktDts, AV_NOPTS_VALUE, p.pos, p.duration, false };
    }

    // The frames in presentation-timestamp order, each its own packet's
    // timestamp as the best effort; none without a distinct timestamp.
    std::optional<DecoderOutputs> predictByPts(const PacketInfos &packets)
    {
        DecoderOutputs out;
        for (const PacketInfo &p : packets) {
            if (usable(p))
                out.push_back(outputOf(p, AV_NOPTS_VALUE));
        }
        std::stable_sort(out.begin(), out.end(),
            [](const DecoderOutput &a, const DecoderOutput &b) { return a.pts < b.pts; });
        for (size_t i = 0; i < out.size(); ++i) {
            if (i > 0 && out[i].pts == out[i - 1].pts)
                return std::nullopt;
            out[i].bestEffort = out[i].pts;
        }
        return out;
    }

    // MPEG-1/2 output order: B-pictures at once, a reference picture when
    // the next reference picture is decoded (at once in low-delay streams),
    // each stamped with the decoding timestamp of the packet then decoded.
    DecoderOutputs predictInDecodingOrder(const PacketInfos &packets, bool delayed)
    {
        DecoderOutputs out;
        const PacketInfo *held = nullptr;
        for (const PacketInfo &p : packets) {
            if (!usable(p))
                continue;
            if (!delayed || p.picture.type == AV_PICTURE_TYPE_B) {
                out.push_back(outputOf(p, p.dts));
                continue;
            }
            if (held)
                out.push_back(outputOf(*held, p.dts));
            held = &p;
        }
        if (held)
            out.push_back(outputOf(*held, AV_NOPTS_VALUE));
        return out;
    }

    // Best-effort timestamps as the decoder chooses them, from the first frame on.
    void guessBestEffort(DecoderOutputs &outputs)
    {
        BestEffortGuess guess;
        for (DecoderOutput &o : outputs)
            o.bestEffort = guess.next(o.pts, o.pktDts);
    }

    // The frame a prediction and a decode both describe. The predicted
    // packet-time stamp is compared only where the prediction knows it.
    bool sameFrame(const DecoderOutput &decoded, const DecoderOutput &predicted, Order order)
    {
        return decoded.pos == predicted.pos && decoded.pts == predicted.pts
            && decoded.duration == predicted.duration
            && (order == Order::ByPts || decoded.pktDts == predicted.pktDts);
    }

    // The first decoded output from which all the rest agree with the
    // prediction from `at` on; nothing when no run of settledRun agrees.
    struct Alignment
    {
        size_t decoded, predicted;
    };

    std::optional<Alignment> alignHead(
        const DecoderOutputs &decoded, const DecoderOutputs &predicted, Order order)
    {
        std::unordered_map<int64_t, size_t> byPos; // positions of exactly one frame
        for (size_t j = 0; j < std::min(predicted.size(), decoded.size() + maxHeadPackets); ++j) {
            if (predicted[j].pos < 0)
                continue;
            auto [it, added] = byPos.emplace(predicted[j].pos, j);
            if (!added)
                it->second = SIZE_MAX;
        }
        for (size_t i = 0; i + settledRun <= decoded.size(); ++i) {
            auto it = byPos.find(decoded[i].pos);
            if (it == byPos.end() || it->second == SIZE_MAX)
                continue;
            const size_t j = it->second, run = decoded.size() - i;
            if (j + run > predicted.size())
                return std::nullopt;
            bool agree = true;
            for (size_t k = 0; agree && k < run; ++k)
                agree = sameFrame(decoded[i + k], predicted[j + k], order);
            if (agree)
                return Alignment { i, j };
        }
        return std::nullopt;
    }

    // The decoder's own outputs at the head, then the prediction; the best
    // effort timestamps as the decoder chooses them, which the decoded head
    // must confirm.
    std::optional<DecoderOutputs> splice(const DecoderOutputs &head, const DecoderOutputs &predicted,
        Alignment at, Order order)
    {
        DecoderOutputs out(head.begin(), head.begin() + at.decoded);
        out.insert(out.end(), predicted.begin() + at.predicted, predicted.end());
        if (order != Order::ByPts)
            guessBestEffort(out);
        for (size_t k = 0; k < head.size(); ++k) {
            if (out[k].bestEffort != head[k].bestEffort || head[k].damaged)
                return std::nullopt;
        }
        return out;
    }

    // A demuxer on the video stream alone.
    FormatPtr openStream(const std::string &path, int streamIndex, Interrupter *interrupter)
    {
        FormatPtr fmt = openInput(path, interrupter);
        if (streamIndex >= int(fmt->nb_streams))
            throw MediaError("the streams changed while reading");
        discardAllBut(fmt.get(), streamIndex);
        return fmt;
    }

    // Decodes the head of the file until it agrees with one of the
    // predictions; the whole file's outputs when it ends first.
    struct Head
    {
        DecoderOutputs outputs;
        bool wholeFile = false;
    };

    Head decodeHead(const std::string &path, int streamIndex, int threads,
        Interrupter *interrupter, const std::vector<std::pair<Order, DecoderOutputs>> &predictions)
    {
        FormatPtr fmt = openStream(path, streamIndex, interrupter);
        OutputDecoder dec(fmt->streams[streamIndex], threads);
        PacketPtr pkt = makePacket();
        size_t fed = 0;
        while (!interrupter->shouldStop() && fed < maxHeadPackets) {
            if (av_read_frame(fmt.get(), pkt.get()) < 0) {
                dec.drain();
                return { dec.take(), true };
            }
            if (pkt->stream_index == streamIndex) {
                dec.feed(*pkt);
                ++fed;
            }
            av_packet_unref(pkt.get());
            if (fed % 8 != 0 || dec.outputs().size() < settledRun)
                continue;
            for (const auto &[order, predicted] : predictions) {
                if (alignHead(dec.outputs(), predicted, order))
                    return { dec.take(), false };
            }
        }
        return {};
    }

    // The last keyframe with a known position that leaves tailPackets
    // packets after it; nothing in a file too short for a tail check.
    const PacketInfo *tailStart(const PacketInfos &packets)
    {
        size_t after = 0;
        for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
            if (after >= tailPackets && it->key && it->pos >= 0)
                return &*it;
            after += usable(*it);
        }
        return nullptr;
    }

    // Decodes from `start` to the end of the file with a fresh decoder.
    DecoderOutputs decodeTail(const std::string &path, int streamIndex, int threads,
        Interrupter *interrupter, const PacketInfo &start)
    {
        FormatPtr fmt = openStream(path, streamIndex, interrupter);
        if (av_seek_frame(fmt.get(), -1, std::max<int64_t>(0, start.pos - tailSeekLeadIn),
                AVSEEK_FLAG_BYTE)
            < 0)
            return {};
        OutputDecoder dec(fmt->streams[streamIndex], threads);
        PacketPtr pkt = makePacket();
        bool started = false;
        while (!interrupter->shouldStop() && av_read_frame(fmt.get(), pkt.get()) >= 0) {
            if (pkt->stream_index == streamIndex) {
                started = started || pkt->pos == start.pos;
                if (started)
                    dec.feed(*pkt);
            }
            av_packet_unref(pkt.get());
        }
        if (!started || interrupter->shouldStop())
            return {};
        dec.drain();
        return dec.take();
    }

    // The tail decode, once settled, gives exactly the last predicted frames.
    bool tailAgrees(const DecoderOutputs &tail, const DecoderOutputs &predicted, Order order)
    {
        for (size_t i = 0; i + settledRun <= tail.size(); ++i) {
            const size_t run = tail.size() - i;
            if (run > predicted.size())
                continue;
            const size_t j = predicted.size() - run;
            bool agree = true;
            for (size_t k = 0; agree && k < run; ++k) {
                agree = sameFrame(tail[i + k], predicted[j + k], order) && !tail[i + k].damaged
                    && (order != Order::ByPts || tail[i + k].bestEffort == tail[i + k].pts);
            }
            if (agree)
                return true;
        }
        return false;
    }

    // The predictions worth checking for this codec.
    std::vector<std::pair<Order, DecoderOutputs>> predictionsFor(
        AVCodecID codec, const PacketInfos &packets)
    {
        std::vector<std::pair<Order, DecoderOutputs>> out;
        if (codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC) {
            if (!plainPackets(packets, true))
                return out;
            if (std::optional<DecoderOutputs> byPts = predictByPts(packets))
                out.push_back({ Order::ByPts, std::move(*byPts) });
        } else if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
            if (!plainPackets(packets, false))
                return out;
            out.push_back({ Order::OneBehind, predictInDecodingOrder(packets, true) });
            out.push_back({ Order::AsDecoded, predictInDecodingOrder(packets, false) });
        }
        return out;
    }

} // namespace

std::optional<DecoderOutputs> outputsFromPackets(const std::string &path, int streamIndex,
    const PacketInfos &packets, int threads, Interrupter *interrupter, int64_t *decodedFrames)
{
    FormatPtr probe = openStream(path, streamIndex, interrupter);
    const AVCodecID codec = probe->streams[streamIndex]->codecpar->codec_id;
    probe.reset();
    std::vector<std::pair<Order, DecoderOutputs>> predictions = predictionsFor(codec, packets);
    if (predictions.empty())
        return std::nullopt;
    Head head = decodeHead(path, streamIndex, threads, interrupter, predictions);
    *decodedFrames += int64_t(head.outputs.size());
    if (head.wholeFile)
        return std::move(head.outputs);
    for (const auto &[order, predicted] : predictions) {
        std::optional<Alignment> at = alignHead(head.outputs, predicted, order);
        if (!at)
            continue;
        std::optional<DecoderOutputs> out = splice(head.outputs, predicted, *at, order);
        const PacketInfo *start = tailStart(packets);
        if (!out || !start)
            return std::nullopt;
        DecoderOutputs tail = decodeTail(path, streamIndex, threads, interrupter, *start);
        *decodedFrames += int64_t(tail.size());
        if (!tailAgrees(tail, *out, order))
            return std::nullopt;
        return out;
    }
    return std::nullopt;
}

} // namespace media
