// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Values looked up by a key that names exactly one of them: a key added more
// than once names none. Filled once, then sorted; a sorted array, so that
// the hundred thousand frames of an hour's index cost no allocation each.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

class UniqueKeys
{
public:
    void reserve(size_t n) { m_entries.reserve(n); }
    void add(int64_t key, int64_t value) { m_entries.push_back({ key, value }); }
    // Sorts the keys and leaves out those added more than once.
    void seal();
    // The value of `key` (after seal()), or -1 when no single value has it.
    int64_t find(int64_t key) const;

private:
    struct Entry
    {
        int64_t key, value;
    };
    std::vector<Entry> m_entries;
};

} // namespace media
