// SPDX-License-Identifier: GPL-3.0-or-later
#include "index_build.h"

#include "media_error.h"

namespace media {

IndexBuild::IndexBuild(const MovieFilePtr &file, int threads)
    : m_thread([this, file, threads] { run(file, threads); })
{
}

IndexBuild::~IndexBuild()
{
    stop();
    m_thread.join();
}

void IndexBuild::stop()
{
    m_interrupter.abort = true;
}

void IndexBuild::run(const MovieFilePtr &file, int threads)
{
    auto provisional = [this](IndexPtr near) {
        MutexLock lock(m_mutex);
        m_provisional = std::move(near);
        m_wake.notify_all();
    };
    IndexPtr exact;
    std::exception_ptr error;
    try {
        exact = buildFrameIndex(file, &m_interrupter, threads, provisional);
    } catch (...) {
        error = std::current_exception();
    }
    MutexLock lock(m_mutex);
    m_exact = std::move(exact);
    m_error = error;
    m_done = true;
    m_wake.notify_all();
}

IndexPtr IndexBuild::take(const std::function<void(IndexPtr)> &provisional)
{
    MutexLock lock(m_mutex);
    for (;;) {
        // A provisional index that came with the exact one is of no use.
        if (m_done)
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

} // namespace media
