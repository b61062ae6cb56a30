// SPDX-License-Identifier: GPL-3.0-or-later
// The index's lookups by packet position and timestamp: a key names a frame
// only where it was given to exactly one.

#include "unique_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(UniqueKeys, AKeyGivenOnceNamesItsValueAndOneGivenTwiceNone)
{
    media::UniqueKeys keys;
    // key, value, in no order; 7 and -5 twice, 40 three times.
    const int64_t added[][2] = { { 30, 3 }, { 7, 0 }, { 40, 4 }, { -5, 8 }, { 12, 1 }, { 40, 5 },
        { 7, 2 }, { 0, 9 }, { -5, 10 }, { 40, 6 } };
    for (const auto &[key, value] : added)
        keys.add(key, value);
    keys.seal();

    const int64_t expected[][2] = { { 30, 3 }, { 12, 1 }, { 0, 9 }, { 7, -1 }, { -5, -1 },
        { 40, -1 }, { 13, -1 }, { 100, -1 }, { -100, -1 } };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(keys.find(key), value) << "key " << key;
}

TEST(UniqueKeys, EmptyFindsNothing)
{
    media::UniqueKeys keys;
    keys.seal();
    EXPECT_EQ(keys.find(0), -1);
}

} // namespace
