// SPDX-License-Identifier: GPL-3.0-or-later
// Timestamp arithmetic at the ends of the 64-bit range: saturates, never
// overflows, never answers AV_NOPTS_VALUE.

#include "timestamps.h"

#include <gtest/gtest.h>

namespace {

using media::tsMax;
using media::tsMin;

// Equal to AV_NOPTS_VALUE and one below tsMin, which the table takes to be -tsMax.
constexpr int64_t i64Min = std::numeric_limits<int64_t>::min();

struct Binary
{
    int64_t a, b, sum, difference, product;
};

// Columns are a, b, a + b, a - b, a * b. For example 2^62 + 2^62 is 2^63, one more than 64 bits
// hold, so tsMax is expected, while the difference is a plain 0.
const Binary cases[] = {
    { 5, 3, 8, 2, 15 },
    { -5, 3, -2, -8, -15 },
    { tsMax, 1, tsMax, tsMax - 1, tsMax },
    { tsMax, tsMax, tsMax, 0, tsMax },
    { tsMax, -1, tsMax - 1, tsMax, -tsMax },
    { tsMax, tsMin, 0, tsMax, tsMin },
    { tsMin, 1, tsMin + 1, tsMin, tsMin },
    { tsMin, -1, tsMin, tsMin + 1, tsMax },
    { tsMin, tsMax, 0, tsMin, tsMin },
    { i64Min, 0, tsMin, tsMin, 0 }, // AV_NOPTS_VALUE in: never out
    { i64Min, 1, tsMin, tsMin, tsMin },
    { int64_t(1) << 62, int64_t(1) << 62, tsMax, 0, tsMax },
    { -(int64_t(1) << 62), int64_t(1) << 62, 0, tsMin, tsMin },
    { 0x7FFFFFFFFFFF0000, -0x7FFFFFFFFFFF0000, 0, tsMax, tsMin },
};

TEST(Timestamps, AddSubtractMultiplySaturate)
{
    for (const Binary &c : cases) {
        // Rows have no names, so a failure is told by its operands.
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(media::tsAdd(c.a, c.b), c.sum);
        EXPECT_EQ(media::tsSub(c.a, c.b), c.difference);
        EXPECT_EQ(media::tsMul(c.a, c.b), c.product);
    }
}

TEST(Timestamps, SecondsToTicksSaturates)
{
    const AVRational ms { 1, 1000 };
    EXPECT_EQ(media::tsFloorTicks(1.0, ms), 1000);
    EXPECT_EQ(media::tsFloorTicks(0.0405, ms), 40);
    // -40.5 ticks go down to -41; cutting off the fraction would give -40.
    EXPECT_EQ(media::tsFloorTicks(-0.0405, ms), -41);
    EXPECT_EQ(media::tsFloorTicks(1e300, ms), tsMax);
    EXPECT_EQ(media::tsFloorTicks(9223372036854775.807, ms), tsMax); // 2^63 ticks exactly
    EXPECT_EQ(media::tsFloorTicks(-1e300, ms), tsMin);
    EXPECT_EQ(media::tsFloorTicks(HUGE_VAL, ms), tsMax);
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own.
    EXPECT_EQ(media::tsFloorTicks(NAN, ms), 0);
    EXPECT_DOUBLE_EQ(media::tsSeconds(tsMax, ms), 9223372036854775.807);
}

TEST(Timestamps, RescaleSaturates)
{
    const AVRational ms { 1, 1000 }, ns { 1, 1000000000 }, tv { 1001, 30000 };
    EXPECT_EQ(media::tsRescale(1, tv, ms), 33);
    // Rescaling rounds to the nearest tick, unlike tsFloorTicks: 3 s is 89.91 ticks of 1001/30000
    // s, hence 90, while the 33.37 ms above give 33.
    EXPECT_EQ(media::tsRescale(3000, ms, tv), 90);
    EXPECT_EQ(media::tsRescale(tsMax, ms, ns), tsMax);
    EXPECT_EQ(media::tsRescale(tsMin, ms, ns), tsMin);
    EXPECT_EQ(media::tsRescale(tsMax, ns, ms), 9223372036855);
    // An unknown time stays unknown here, whereas tsAdd and tsSub turn the same value into tsMin.
    EXPECT_EQ(media::tsRescale(AV_NOPTS_VALUE, ms, ns), AV_NOPTS_VALUE);
}

} // namespace
