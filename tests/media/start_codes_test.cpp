// SPDX-License-Identifier: GPL-3.0-or-later
// The start code search finds, from any position, the same next 00 00 01
// (with its code byte inside the buffer) as a byte-by-byte search: codes at
// every offset, runs of zeros, and codes cut off by the buffer's end.

#include "start_codes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

const uint8_t *naiveNext(const uint8_t *p, const uint8_t *end)
{
    for (; end - p >= 4; ++p) {
        if (p[0] == 0 && p[1] == 0 && p[2] == 1)
            return p;
    }
    return nullptr;
}

// Every search from every position of `bytes` agrees with the naive one.
void expectSameFromEveryPosition(const std::vector<uint8_t> &bytes)
{
    const uint8_t *begin = bytes.data(), *end = begin + bytes.size();
    for (const uint8_t *p = begin; p <= end; ++p)
        ASSERT_EQ(media::nextStartCode(p, end), naiveNext(p, end))
            << "from " << (p - begin) << " of " << bytes.size();
}

TEST(StartCodes, FoundAsByteByByteFromEveryPosition)
{
    std::mt19937 random(7);
    // Bytes mostly 0 and 1, so that prefixes, near misses and runs of zeros
    // fall on every offset and across every boundary of the wide compare.
    std::uniform_int_distribution<int> small(0, 3);
    for (size_t size = 0; size < 100; ++size) {
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> bytes(size);
            for (uint8_t &b : bytes)
                b = uint8_t(small(random) == 3 ? 0x47 : small(random) % 2);
            expectSameFromEveryPosition(bytes);
        }
    }
}

TEST(StartCodes, FoundInLongDataAtEveryOffsetAndAtTheEnd)
{
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(4096);
    for (uint8_t &b : bytes)
        b = uint8_t(random() | 2); // never 0 or 1
    for (size_t at = 0; at + 4 <= bytes.size(); at += 37) {
        bytes[at] = 0, bytes[at + 1] = 0, bytes[at + 2] = 1;
    }
    // A prefix whose code byte would be the first past the end is none.
    bytes[bytes.size() - 3] = 0, bytes[bytes.size() - 2] = 0, bytes[bytes.size() - 1] = 1;
    expectSameFromEveryPosition(bytes);
}

} // namespace
