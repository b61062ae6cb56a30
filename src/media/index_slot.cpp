// SPDX-License-Identifier: GPL-3.0-or-later
#include "index_slot.h"

namespace media {

void IndexSlot::open()
{
    MutexLock lock(m_mutex);
    m_closed = false;
    m_latest.reset();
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

bool IndexSlot::waitExact(std::chrono::steady_clock::time_point deadline)
{
    MutexLock lock(m_mutex);
    while (!m_exact && !m_closed)
        if (!lock.waitUntil(m_exactWake, deadline))
            break;
    return m_exact;
}

bool IndexSlot::takeUp()
{
    MutexLock lock(m_mutex);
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
