// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Arithmetic on timestamps read from a file. A damaged or hostile file can
// carry any 64-bit value FFmpeg passes through, ±2^63 included, so every sum,
// difference and scaling of timestamps in the engine goes through these:
// they saturate instead of overflowing, and never yield AV_NOPTS_VALUE.

#include <cmath>
#include <cstdint>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

namespace media {

// Saturation bounds: the whole int64 range but AV_NOPTS_VALUE (INT64_MIN).
constexpr int64_t tsMax = std::numeric_limits<int64_t>::max();
constexpr int64_t tsMin = std::numeric_limits<int64_t>::min() + 1;

// a + b, clamped to [tsMin, tsMax].
constexpr int64_t tsAdd(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? tsMax : tsMin;
    return r < tsMin ? tsMin : r;
}

// a - b, clamped to [tsMin, tsMax].
constexpr int64_t tsSub(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? tsMax : tsMin;
    return r < tsMin ? tsMin : r;
}

// a × b, clamped to [tsMin, tsMax].
constexpr int64_t tsMul(int64_t a, int64_t b)
{
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? tsMin : tsMax;
    return r < tsMin ? tsMin : r;
}

// `ticks` of time base `tb` in seconds (no overflow: computed in doubles).
inline double tsSeconds(int64_t ticks, AVRational tb)
{
    return double(ticks) * av_q2d(tb);
}

// The whole number of ticks of `tb` at or below `seconds`, clamped to
// [tsMin, tsMax]; 0 for NaN.
inline int64_t tsFloorTicks(double seconds, AVRational tb)
{
    double ticks = std::floor(seconds / av_q2d(tb));
    if (std::isnan(ticks))
        return 0;
    // 2^63 itself is not an int64; anything at or above it saturates.
    if (ticks >= 9223372036854775808.0)
        return tsMax;
    if (ticks <= double(tsMin))
        return tsMin;
    return int64_t(ticks);
}

// `v` from time base `from` to `to` (both positive), rounded to nearest,
// clamped; AV_NOPTS_VALUE stays AV_NOPTS_VALUE.
inline int64_t tsRescale(int64_t v, AVRational from, AVRational to)
{
    if (v == AV_NOPTS_VALUE)
        return v;
    // av_rescale_q_rnd computes in 128 bits and answers INT64_MIN where the
    // result does not fit.
    int64_t r = av_rescale_q_rnd(v, from, to, AV_ROUND_NEAR_INF);
    if (r == AV_NOPTS_VALUE)
        return v < 0 ? tsMin : tsMax;
    return r;
}

} // namespace media
