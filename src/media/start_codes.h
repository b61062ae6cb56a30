// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start codes (00 00 01 xx) of MPEG video bitstreams.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

// The next start code prefix (00 00 01) at or after `p` that has its code
// byte before `end`, or nullptr. The index reads every byte of an MPEG-1/2
// picture this way (its slice codes): sixteen positions are compared at
// once where the processor can, which on MPEG-2 data is two to three times
// quicker than finding each 01 byte with memchr (one comes every 40-70
// bytes there).
inline const uint8_t *nextStartCode(const uint8_t *p, const uint8_t *end)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    // Positions p..p+15, their code bytes p+3..p+18 before `end`.
    while (end - p >= 16 + 3) {
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2));
        const __m128i prefix
            = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(b0, zero), _mm_cmpeq_epi8(b1, zero)),
                _mm_cmpeq_epi8(b2, one));
        if (const int found = _mm_movemask_epi8(prefix))
            return p + __builtin_ctz(unsigned(found));
        p += 16;
    }
#endif
    while (end - p >= 4) {
        const void *one = std::memchr(p + 2, 1, size_t(end - p - 3));
        if (!one)
            return nullptr;
        const uint8_t *q = static_cast<const uint8_t *>(one) - 2;
        if (q[0] == 0 && q[1] == 0)
            return q;
        p = q + 1;
    }
    return nullptr;
}

} // namespace media
