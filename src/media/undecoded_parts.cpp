// SPDX-License-Identifier: GPL-3.0-or-later
#include "undecoded_parts.h"

#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {

namespace {

    // Blocks of 16×16 samples, on the buffer's own grid; the probe row of
    // each, and the samples of it that must hold the mark to count.
    constexpr int blockSize = 16;
    constexpr int probeRow = 8;
    constexpr int interiorFrom = 4;
    constexpr int interiorSize = 8;

    // The mark: pseudo-random samples, from a table walked along each row
    // and shifted from one row to the next. The eight samples a block's
    // probe checks match a coded block by chance once in 2^64 (at 8 bits),
    // where a pattern such as a checkerboard of two levels is found in
    // grain near black.
    constexpr int markPeriod = 1 << 14;
    constexpr int markRowShift = 61;

    const uint16_t *markTable()
    {
        static const auto table = [] {
            static uint16_t t[markPeriod];
            uint32_t state = 0x2545f491u;
            for (uint16_t &v : t) {
                // xorshift32
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                v = uint16_t(state >> 16);
            }
            return t;
        }();
        return table;
    }

    // The mark at (x, y) of the buffer, for samples of `depth` bits.
    unsigned markAt(int x, int y, int depth)
    {
        const unsigned at = (unsigned(x) + unsigned(y) * markRowShift) & (markPeriod - 1);
        return markTable()[at] & ((1u << depth) - 1);
    }

    unsigned neutralChroma(int depth)
    {
        return 128u << (depth - 8);
    }

    // Planar YUV of 8 to 16 bits in native byte order: the formats marked.
    const AVPixFmtDescriptor *markable(int format)
    {
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(format));
        if (!desc || desc->nb_components < 3)
            return nullptr;
        const uint64_t unmarkable = AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL
            | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_RGB
            | AV_PIX_FMT_FLAG_FLOAT;
        if (!(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || (desc->flags & unmarkable))
            return nullptr;
        const int depth = desc->comp[0].depth;
        if (depth < 8 || depth > 16 || desc->comp[0].step != (depth > 8 ? 2 : 1))
            return nullptr;
        return desc;
    }

    int bytesPerSample(int depth)
    {
        return depth > 8 ? 2 : 1;
    }

    unsigned sampleAt(const uint8_t *row, int x, int depth)
    {
        if (depth <= 8)
            return row[x];
        uint16_t v;
        std::memcpy(&v, row + 2 * x, sizeof v);
        return v;
    }

    // The mark's samples as bytes for samples of `depth` bits, the table
    // once over and then as far again as the longest row it fills, so that
    // every row is one run of it.
    constexpr size_t markReach = 1 << 16;
    const uint8_t *markBytes(int depth)
    {
        static std::once_flag made[17];
        static std::vector<uint8_t> bytes[17];
        std::call_once(made[depth], [depth] {
            const int size = bytesPerSample(depth);
            std::vector<uint8_t> &b = bytes[depth];
            b.resize(size_t(markPeriod) * size + markReach);
            for (size_t i = 0; i * size < b.size(); ++i) {
                const uint16_t v = uint16_t(markAt(int(i), 0, depth));
                std::memcpy(&b[i * size], &v, size_t(size)); // little-endian: the low byte first
            }
        });
        return bytes[depth].data();
    }

    // Frame threads take their buffers on their own threads from pools
    // that hand them over through atomics ThreadSanitizer does not see
    // (tests/tsan.supp): these writes to a fresh buffer are not checked,
    // like the decoder's own. Plain stores, no memcpy (which it checks)
    // made of the loop.
    // A packed word: loads and stores at any byte address, which both
    // compilers (and UBSan's alignment check) take as such.
    struct __attribute__((packed, may_alias)) UnalignedWord
    {
        uint64_t value;
    };
#if defined(__clang__)
#define QDV_PLAIN_STORES __attribute__((no_sanitize("thread"), no_builtin("memcpy")))
#else
#define QDV_PLAIN_STORES                                                                           \
    __attribute__((no_sanitize("thread"), optimize("no-tree-loop-distribute-patterns")))
#endif
    QDV_PLAIN_STORES void copyPlainly(uint8_t *to, const uint8_t *from, size_t bytes)
    {
        size_t i = 0;
        for (; i + sizeof(uint64_t) <= bytes; i += sizeof(uint64_t))
            reinterpret_cast<UnalignedWord *>(to + i)->value
                = reinterpret_cast<const UnalignedWord *>(from + i)->value;
        for (; i < bytes; ++i)
            to[i] = from[i];
    }
#undef QDV_PLAIN_STORES

    void fillRow(uint8_t *row, int bytes, int y, int depth)
    {
        const size_t size = size_t(bytesPerSample(depth));
        const size_t from = (size_t(y) * markRowShift) & (markPeriod - 1);
        if (size_t(bytes) > markReach)
            bytes = int(markReach); // wider than any picture FFmpeg allows to be decoded here
        copyPlainly(row, markBytes(depth) + from * size, size_t(bytes));
    }

    void fillNeutral(uint8_t *row, int bytes, int depth)
    {
        if (depth <= 8) {
            std::memset(row, 128, size_t(bytes));
            return;
        }
        const uint16_t v = uint16_t(neutralChroma(depth));
        for (int x = 0; x + 1 < bytes; x += 2)
            std::memcpy(row + x, &v, sizeof v);
    }

    // Each plane in a buffer of its own, starting at the buffer's start.
    bool ownBuffer(const AVFrame &frame, int p)
    {
        return frame.buf[p] && frame.linesize[p] > 0 && frame.data[p] == frame.buf[p]->data;
    }

} // namespace

bool marksUndecoded(const AVCodecContext &ctx)
{
    return ctx.codec_id == AV_CODEC_ID_HEVC || ctx.codec_id == AV_CODEC_ID_H264;
}

void markUndecoded(AVFrame &frame, bool whole)
{
    const AVPixFmtDescriptor *desc = markable(frame.format);
    for (int p = 0; p < AV_NUM_DATA_POINTERS && frame.buf[p]; ++p) {
        AVBufferRef *buf = frame.buf[p];
        if (!desc || !ownBuffer(frame, p)) {
            if (whole)
                std::memset(buf->data, 0, buf->size);
            continue;
        }
        if (!whole && p != 0)
            continue;
        const int linesize = frame.linesize[p];
        const int rows = int(buf->size / size_t(linesize));
        for (int y = whole ? 0 : probeRow; y < rows; y += whole ? 1 : blockSize) {
            uint8_t *row = buf->data + ptrdiff_t(y) * linesize;
            if (p == 0)
                fillRow(row, linesize, y, desc->comp[0].depth);
            else
                fillNeutral(row, linesize, desc->comp[0].depth);
        }
        if (whole)
            std::memset(buf->data + size_t(rows) * size_t(linesize), 0,
                buf->size - size_t(rows) * size_t(linesize));
    }
}

bool hasUndecodedParts(const AVFrame &frame)
{
    const AVPixFmtDescriptor *desc = markable(frame.format);
    if (!desc || !frame.buf[0] || frame.linesize[0] <= 0 || !frame.data[0])
        return false;
    const AVBufferRef *buf = frame.buf[0];
    if (frame.data[0] < buf->data || frame.data[0] >= buf->data + buf->size)
        return false;
    // The picture may be cropped: its first sample is not the buffer's.
    const int depth = desc->comp[0].depth;
    const ptrdiff_t offset = frame.data[0] - buf->data;
    const int top = int(offset / frame.linesize[0]);
    const int left = int(offset % frame.linesize[0]) / bytesPerSample(depth);
    for (int y = probeRow; y - top < frame.height; y += blockSize) {
        if (y < top)
            continue;
        const uint8_t *row = buf->data + ptrdiff_t(y) * frame.linesize[0];
        for (int bx = 0; bx + interiorFrom + interiorSize - left <= frame.width; bx += blockSize) {
            if (bx + interiorFrom < left)
                continue;
            bool marked = true;
            for (int x = bx + interiorFrom; marked && x < bx + interiorFrom + interiorSize; ++x)
                marked = sampleAt(row, x, depth) == markAt(x, y, depth);
            if (marked)
                return true;
        }
    }
    return false;
}

} // namespace media
