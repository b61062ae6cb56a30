// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_gaps.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace media {

namespace {

    // The side of the blocks compared.
    constexpr int blockSize = 16;
    // The share of a block's mean gradient that a re-coded picture may differ by.
    constexpr double gradientAllowance = 0.5;
    // The largest block change that is still coding noise. Measured with x264 on
    // clips made both ways: a repeated source frame coded again on a keyframe
    // changes by at most 1.13 (a test pattern, CRF 18 to 23) and 1.29 (a noisy
    // camera pan, CRF 23); a still scene with sensor noise that survives the
    // encoder (noise of +-6 and more, CRF 18) by 1.8 and more, a pan of a pixel a
    // frame by 15 and more. (At CRF 35 a re-coded repeat changes by 5 to 10: such
    // a clip shows its repeats as changes.)
    constexpr double codingNoise = 1.5;

    // Brightness sample (x, y) of a plane of `bytes` bytes per sample, as 8 bits.
    struct LumaPlane
    {
        const uint8_t *data = nullptr;
        int stride = 0;
        int bytes = 1; // 1 or 2
        int shift = 0; // bits above 8
    };

    // The brightness plane of a frame whose first plane holds it alone (planar
    // YUV, NV12 and its kin, grey); false for packed and RGB formats.
    bool lumaPlane(const AVFrame *f, LumaPlane *plane)
    {
        const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
        if (!d
            || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM))
            || (d->flags & AV_PIX_FMT_FLAG_BE) || d->nb_components < 1 || d->comp[0].plane != 0
            || d->comp[0].offset != 0 || d->comp[0].shift != 0 || d->comp[0].depth < 8
            || d->comp[0].depth > 16)
            return false;
        plane->data = f->data[0];
        plane->stride = f->linesize[0];
        plane->bytes = d->comp[0].step;
        plane->shift = d->comp[0].depth - 8;
        return plane->bytes == (d->comp[0].depth > 8 ? 2 : 1) && plane->data;
    }

    // Formats without a brightness plane: the same bytes, or a change.
    double bytesChange(const AVFrame *a, const AVFrame *b)
    {
        const auto format = AVPixelFormat(a->format);
        const int size = av_image_get_buffer_size(format, a->width, a->height, 1);
        if (size <= 0)
            return -1;
        const auto bytes = static_cast<size_t>(size);
        std::vector<uint8_t> pa(bytes), pb(bytes);
        if (av_image_copy_to_buffer(
                pa.data(), size, a->data, a->linesize, format, a->width, a->height, 1)
                < 0
            || av_image_copy_to_buffer(
                   pb.data(), size, b->data, b->linesize, format, b->width, b->height, 1)
                < 0)
            return -1;
        return pa == pb ? 0 : 255;
    }

    // How far block (x0, y0, w, h) of b differs from a beyond what its detail
    // explains: the mean absolute difference less half its mean gradient (both
    // pictures' steps to the right and down neighbour). Re-coding a picture moves
    // its edges a little, in proportion to their contrast; noise and motion move
    // flat and detailed parts alike. A block whose mean difference alone is no
    // more than `atMost` changes by no more than that: it is given as is, and its
    // gradient, the larger part of the work, is left uncounted.
    template<typename Sample>
    double blockChangeOf(const LumaPlane &a, const LumaPlane &b, int x0, int y0, int w, int h,
        int width, int height, double atMost)
    {
        const auto row = [](const LumaPlane &p, int y) {
            return reinterpret_cast<const Sample *>(p.data + ptrdiff_t(y) * p.stride);
        };
        const double pixels = double(w) * h;
        long difference = 0;
        for (int y = y0; y < y0 + h; ++y) {
            const Sample *ra = row(a, y), *rb = row(b, y);
            for (int x = x0; x < x0 + w; ++x)
                difference += std::abs((ra[x] >> a.shift) - (rb[x] >> b.shift));
        }
        const double meanDifference = double(difference) / pixels;
        if (meanDifference <= atMost)
            return meanDifference;
        long gradient = 0;
        for (int y = y0; y < y0 + h; ++y) {
            const Sample *ra = row(a, y), *rb = row(b, y);
            const Sample *da = row(a, std::min(y + 1, height - 1)),
                         *db = row(b, std::min(y + 1, height - 1));
            for (int x = x0; x < x0 + w; ++x) {
                const int va = ra[x] >> a.shift, vb = rb[x] >> b.shift;
                const int xr = std::min(x + 1, width - 1);
                // The last row and column step to themselves: no gradient there.
                gradient += std::abs((ra[xr] >> a.shift) - va) + std::abs((rb[xr] >> b.shift) - vb)
                    + std::abs((da[x] >> a.shift) - va) + std::abs((db[x] >> b.shift) - vb);
            }
        }
        // Four steps a pixel were summed: right and down, in both pictures.
        return meanDifference - gradientAllowance * double(gradient) / (4 * pixels);
    }

    double blockChange(const LumaPlane &a, const LumaPlane &b, int x0, int y0, int w, int h,
        int width, int height, double atMost)
    {
        return a.bytes == 1 ? blockChangeOf<uint8_t>(a, b, x0, y0, w, h, width, height, atMost)
                            : blockChangeOf<uint16_t>(a, b, x0, y0, w, h, width, height, atMost);
    }

    // pictureChange(), but once a block changes by more than `limit` that
    // block's change: the picture then counts as changed whatever the rest.
    double pictureChangeUpTo(const VideoFrame &a, const VideoFrame &b, double limit)
    {
        const AVFrame *fa = a.avFrame(), *fb = b.avFrame();
        if (!fa || !fb || fa->width != fb->width || fa->height != fb->height
            || fa->format != fb->format || fa->width <= 0 || fa->height <= 0)
            return -1;
        if (fa == fb)
            return 0;
        LumaPlane la, lb;
        if (!lumaPlane(fa, &la) || !lumaPlane(fb, &lb))
            return bytesChange(fa, fb);
        // A block that cannot exceed the largest change so far leaves it as it is.
        double largest = 0;
        for (int y = 0; y < fa->height; y += blockSize) {
            for (int x = 0; x < fa->width; x += blockSize) {
                const int w = std::min(blockSize, fa->width - x),
                          h = std::min(blockSize, fa->height - y);
                largest = std::max(
                    largest, blockChange(la, lb, x, y, w, h, fa->width, fa->height, largest));
                if (largest > limit)
                    return largest;
            }
        }
        return largest;
    }

} // namespace

double pictureChange(const VideoFrame &a, const VideoFrame &b)
{
    return pictureChangeUpTo(a, b, std::numeric_limits<double>::infinity());
}

bool repeatsPicture(const VideoFrame &before, const VideoFrame &frame)
{
    // The first block beyond coding noise settles it: motion anywhere is no repeat.
    const double change = pictureChangeUpTo(before, frame, codingNoise);
    return change >= 0 && change <= codingNoise;
}

double typicalDuration(std::vector<double> durations)
{
    if (durations.empty())
        return 0;
    std::nth_element(durations.begin(), durations.begin() + durations.size() / 2, durations.end());
    return durations[durations.size() / 2];
}

const char *gapKindName(Gap::Kind kind)
{
    return kind == Gap::Drop ? "drop" : "duplicate";
}

bool scanGaps(const FrameSource &source, std::vector<Gap> *gaps,
    const std::function<bool(int64_t done, int64_t count)> &progress)
{
    const int64_t count = source.count;
    std::vector<double> durations;
    for (int64_t n = 0; n + 1 < count; ++n)
        durations.push_back(source.timeOf(n + 1) - source.timeOf(n));
    const double typical = typicalDuration(durations);
    FramePtr previous;
    size_t repeat = SIZE_MAX; // the duplicate run being extended, in gaps
    for (int64_t n = 0; n < count; ++n) {
        FramePtr frame = source.frameAt(n);
        if (!frame || frame->index() != n)
            return false;
        if (previous) {
            const double from = source.timeOf(n - 1), step = source.timeOf(n) - from;
            if (followsGap(step, typical)) {
                gaps->push_back(
                    { Gap::Drop, n - 1, n, from, step, std::llround(step / typical) - 1 });
            }
            if (repeatsPicture(*previous, *frame)) {
                if (repeat == SIZE_MAX || (*gaps)[repeat].to != n - 1) {
                    gaps->push_back({ Gap::Duplicate, n - 1, n - 1, from, 0, 0 });
                    repeat = gaps->size() - 1;
                }
                Gap &run = (*gaps)[repeat];
                run.to = n;
                run.seconds = source.timeOf(n) - run.time;
                run.frames = run.to - run.from;
            }
        }
        previous = std::move(frame);
        if (progress && !progress(n + 1, count))
            return false;
    }
    return true;
}

} // namespace media
