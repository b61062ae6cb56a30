// SPDX-License-Identifier: GPL-3.0-or-later
// Once an engine exists, allocations of some MiB (pictures, the decoders' tables, big
// packets) come from the heap and stay there when freed, so the next ones
// reuse memory already faulted in instead of fresh mappings.

#include "engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

TEST(AllocatorPolicy, TablesOfSomeMiBAreKeptInTheHeap)
{
    media::Engine engine;
    const size_t tableBytes = size_t(4) << 20;
    const struct mallinfo2 before = mallinfo2();
    void *volatile table = std::malloc(tableBytes);
    ASSERT_NE(table, nullptr);
    std::memset(table, 1, tableBytes);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd) << "a table of some MiB was mapped for itself";
    std::free(table);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, held.arena) << "the freed table was given back to the system";
}

} // namespace
