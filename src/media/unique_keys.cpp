// SPDX-License-Identifier: GPL-3.0-or-later
#include "unique_keys.h"

#include <algorithm>

namespace media {

// Turns the entries gathered by add() into a sorted array without repeated keys, which find()
// searches by halving, so seal() must come first.
void UniqueKeys::seal()
{
    auto byKey = [](const Entry &a, const Entry &b) { return a.key < b.key; };
    // The keys often come in order (timestamps, positions in file order).
    if (!std::is_sorted(m_entries.begin(), m_entries.end(), byKey))
        std::sort(m_entries.begin(), m_entries.end(), byKey);
    std::vector<Entry> unique;
    unique.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size();) {
        // The run of equal keys is i to j - 1: keys 3, 5, 5, 8 leave 3 and 8.
        size_t j = i + 1;
        while (j < m_entries.size() && m_entries[j].key == m_entries[i].key)
            ++j;
        if (j == i + 1)
            unique.push_back(m_entries[i]);
        i = j;
    }
    m_entries = std::move(unique);
}

// A stored value of -1 would look the same as a missing key.
int64_t UniqueKeys::find(int64_t key) const
{
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
        [](const Entry &e, int64_t k) { return e.key < k; });
    return it != m_entries.end() && it->key == key ? it->value : -1;
}

} // namespace media
