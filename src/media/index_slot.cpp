// SPDX-License-Identifier: GPL-3.0-or-later
#include "index_slot.h"

#include "engine_tuning.h"

#include <algorithm>
#include <cmath>

namespace media {

// Keeps two index pointers under one lock: the newest one published and the one being served.
// Publishing changes only the first; takeUp() copies it to the second, so the numbering in use
// changes only at that call. Until an index is published, counts and times are computed from the
// nominal rate and duration.
void IndexSlot::open(double fps, double duration)
{
    MutexLock lock(m_mutex);
    m_nominalFps = fps;
    m_nominalDuration = duration;
    m_closed = false;
    m_latest.reset();
    // With nothing served, the clip's first takeUp() counts as no replacement; m_generation itself
    // runs on from clip to clip.
    m_serving.reset();
    m_exact = false;
    m_failure.clear();
}

void IndexSlot::close()
{
    MutexLock lock(m_mutex);
    m_closed = true;
    m_exactWake.notify_all();
}

void IndexSlot::clear()
{
    MutexLock lock(m_mutex);
    m_latest.reset();
    m_exact = false;
}

void IndexSlot::publish(IndexPtr provisional)
{
    MutexLock lock(m_mutex);
    m_latest = std::move(provisional);
}

void IndexSlot::publishExact(IndexPtr index, std::string failure)
{
    MutexLock lock(m_mutex);
    m_latest = std::move(index);
    m_exact = true;
    m_failure = std::move(failure);
    m_exactWake.notify_all();
}

IndexPtr IndexSlot::latest() const
{
    MutexLock lock(m_mutex);
    return m_latest;
}

IndexPtr IndexSlot::exact() const
{
    MutexLock lock(m_mutex);
    return m_exact ? m_latest : nullptr;
}

bool IndexSlot::isExact() const
{
    MutexLock lock(m_mutex);
    return m_exact;
}

std::string IndexSlot::failure() const
{
    MutexLock lock(m_mutex);
    return m_failure;
}

int64_t IndexSlot::count() const
{
    MutexLock lock(m_mutex);
    if (m_latest)
        return m_latest->count();
    return std::max<int64_t>(1, std::llround(m_nominalDuration * m_nominalFps));
}

double IndexSlot::timeOf(int64_t n) const
{
    MutexLock lock(m_mutex);
    if (m_latest)
        return m_latest->timeOf(n);
    const int64_t count = std::max<int64_t>(1, std::llround(m_nominalDuration * m_nominalFps));
    // At 25 fps over 10 s the count is 250, so n = 300 is clamped to 249 and gives 9.96 s.
    return std::clamp<int64_t>(n, 0, count - 1) / m_nominalFps;
}

int64_t IndexSlot::frameAt(double t) const
{
    MutexLock lock(m_mutex);
    if (m_latest)
        return m_latest->frameAt(t);
    // Written as a negation so that NaN also ends here, before the conversion to an integer.
    if (!(t > 0))
        return 0;
    const int64_t count = std::max<int64_t>(1, std::llround(m_nominalDuration * m_nominalFps));
    // Added before rounding down, so a time a hair below a frame's start still finds that frame.
    const auto n = int64_t(std::floor((t + tuning::frameTimeTolerance) * m_nominalFps));
    return std::min(n, count - 1);
}

double IndexSlot::duration() const
{
    MutexLock lock(m_mutex);
    return m_latest ? m_latest->duration() : m_nominalDuration;
}

bool IndexSlot::waitExact(std::chrono::steady_clock::time_point deadline)
{
    MutexLock lock(m_mutex);
    while (!m_exact && !m_closed)
        if (!lock.waitUntil(m_exactWake, deadline))
            break;
    // Read again after a timeout, so an index that came just then still counts.
    return m_exact;
}

bool IndexSlot::takeUp()
{
    MutexLock lock(m_mutex);
    // Compares pointers, not contents.
    if (m_serving == m_latest)
        return false;
    const bool replaced = m_serving != nullptr;
    m_serving = m_latest;
    if (replaced)
        ++m_generation;
    return replaced;
}

IndexPtr IndexSlot::serving() const
{
    MutexLock lock(m_mutex);
    return m_serving;
}

uint64_t IndexSlot::generation() const
{
    MutexLock lock(m_mutex);
    return m_generation;
}

bool IndexSlot::servingLatest() const
{
    MutexLock lock(m_mutex);
    return m_serving == m_latest;
}

} // namespace media
