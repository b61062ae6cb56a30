// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frames that earlier requests of a forward run asked for and that are
// still to be shown, ascending. Kept as stretches of equal steps: a step
// held at any size is one stretch however long it is held, so that every
// frame the user passed stays wanted while the decoder catches up, however
// far it has fallen behind.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

class PassedFrames
{
public:
    bool empty() const { return m_stretches.empty(); }
    // The lowest frame (-1 when empty).
    int64_t first() const;
    // The highest frame (-1 when empty).
    int64_t last() const;
    // Adds frame n, above last(). Past `maxStretches` stretches every second
    // stretch goes (the first kept): those left still cover the whole way.
    void add(int64_t n, size_t maxStretches);
    bool contains(int64_t n) const;
    // The lowest frame above n (-1: none).
    int64_t firstAfter(int64_t n) const;
    // The frames up to n go.
    void dropUpTo(int64_t n);
    void clear() { m_stretches.clear(); }
    size_t stretches() const { return m_stretches.size(); }

private:
    // first, first + step, ..., count frames in all.
    struct Stretch
    {
        int64_t first = 0;
        int64_t step = 1;
        int64_t count = 1;
        int64_t last() const { return first + step * (count - 1); }
    };
    // The stretch that holds or follows frame n (end when none).
    std::vector<Stretch>::const_iterator stretchOf(int64_t n) const;

    std::vector<Stretch> m_stretches; // ascending, none empty
};

} // namespace media
