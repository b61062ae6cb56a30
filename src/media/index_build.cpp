// SPDX-License-Identifier: GPL-3.0-or-later
#include "index_build.h"

#include "media_error.h"

namespace media {

IndexBuild::IndexBuild(const MovieFilePtr &file)
    : m_thread([this, file] { run(file); })
{
}

IndexBuild::IndexBuild(const MovieFilePtr &file, int threads)
    : m_threads(threads)
    , m_thread([this, file] { run(file); })
{
}

IndexBuild::~IndexBuild()
{
    stop();
    m_thread.join();
}

void IndexBuild::setThreads(int threads)
{
    MutexLock lock(m_mutex);
    if (!m_threads) {
        m_threads = threads;
        m_wake.notify_all();
    }
}

void IndexBuild::stop()
{
    m_interrupter.abort = true;
    // Under the lock: a build waiting for its threads sees the stop.
    MutexLock lock(m_mutex);
    m_wake.notify_all();
}

int IndexBuild::threads()
{
    MutexLock lock(m_mutex);
    while (!m_threads && !m_interrupter.abort)
        lock.wait(m_wake);
    // Stopped before the threads were known: the pass is interrupted at once.
    return m_threads.value_or(1);
}

void IndexBuild::run(const MovieFilePtr &file)
{
    auto provisional = [this](IndexPtr near) {
        MutexLock lock(m_mutex);
        m_provisional = std::move(near);
        m_wake.notify_all();
    };
    IndexPtr exact;
    std::exception_ptr error;
    try {
        exact = buildFrameIndex(
            file, &m_interrupter, [this] { return threads(); }, provisional);
    } catch (...) {
        error = std::current_exception();
    }
    MutexLock lock(m_mutex);
    m_exact = std::move(exact);
    m_error = error;
    m_finishedAt = Clock::now();
    m_wake.notify_all();
}

IndexPtr IndexBuild::take(const std::function<void(IndexPtr)> &provisional)
{
    MutexLock lock(m_mutex);
    for (;;) {
        // A provisional index that came with the exact one is of no use.
        if (m_finishedAt)
            break;
        if (IndexPtr near = std::move(m_provisional)) {
            lock.unlock();
            if (provisional)
                provisional(std::move(near));
            lock.lock();
            continue;
        }
        lock.wait(m_wake);
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return m_exact;
}

std::optional<IndexBuild::Clock::time_point> IndexBuild::finishedAt() const
{
    MutexLock lock(m_mutex);
    return m_finishedAt;
}

} // namespace media
