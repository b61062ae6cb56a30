// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's lock rules, written where Clang checks them
// (-Wthread-safety): which lock guards a field, which helper must be called
// with it held. On other compilers the macros are empty and Mutex and
// MutexLock are a std::mutex and a std::unique_lock.

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define QDV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QDV_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) QDV_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY QDV_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) QDV_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) QDV_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) QDV_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define REQUIRES(...) QDV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) QDV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QDV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) QDV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS QDV_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace media {

// A std::mutex the analysis knows as a lock.
class CAPABILITY("mutex") Mutex
{
public:
    void lock() ACQUIRE() { m_mutex.lock(); }
    void unlock() RELEASE() { m_mutex.unlock(); }

private:
    friend class MutexLock;
    std::mutex m_mutex;
};

// Holds a Mutex for its scope; may let it go and take it again, and waits on
// condition variables with it. A wait lets the lock go while it sleeps, as
// std::condition_variable does; to the analysis the lock stays held, so the
// condition is tested in the caller's own loop, where it is checked.
class SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex &mutex) ACQUIRE(mutex)
        : m_lock(mutex.m_mutex)
    {
    }
    ~MutexLock() RELEASE() { }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

    void unlock() RELEASE() { m_lock.unlock(); }
    void lock() ACQUIRE() { m_lock.lock(); }

    void wait(std::condition_variable &cv) { cv.wait(m_lock); }
    // False once `deadline` has passed.
    template<class Clock, class Duration>
    bool waitUntil(
        std::condition_variable &cv, const std::chrono::time_point<Clock, Duration> &deadline)
    {
        return cv.wait_until(m_lock, deadline) == std::cv_status::no_timeout;
    }
    template<class Rep, class Period>
    void waitFor(std::condition_variable &cv, const std::chrono::duration<Rep, Period> &most)
    {
        cv.wait_for(m_lock, most);
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace media
