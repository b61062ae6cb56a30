// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start codes (00 00 01 xx) of MPEG video bitstreams.

#include <cstdint>
#include <cstring>

namespace media {

// The next start code prefix (00 00 01) at or after `p` that has its code
// byte before `end`, or nullptr.
inline const uint8_t *nextStartCode(const uint8_t *p, const uint8_t *end)
{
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
