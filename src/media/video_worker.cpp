#include "engine_impl.h"

#include <algorithm>

namespace media {

// Everything here runs on the video thread.

namespace {

    // How far the video thread keeps and fetches frames around the target, in
    // frames, from the cache's capacity.
    struct Window
    {
        int64_t keepFrom, keepTo; // cache frames in this range
        int64_t behind, ahead; // prefetch this many before / after the target
    };

    Window windowFor(int64_t target, int direction, int64_t capacity)
    {
        capacity = std::max<int64_t>(capacity, 8);
        Window w;
        if (direction < 0) {
            w.behind = capacity * 6 / 10;
            w.ahead = 0;
            w.keepFrom = target - w.behind;
            w.keepTo = target + capacity * 3 / 10;
        } else {
            w.behind = 0;
            w.ahead = std::min<int64_t>(capacity * 3 / 10, 48);
            w.keepFrom = target - capacity * 5 / 10;
            w.keepTo = target + w.ahead;
        }
        return w;
    }

    // Decoding on from `last` reaches frame n sooner than a seek to its start point.
    bool reachableForward(int64_t last, int64_t n, const FrameIndex &index)
    {
        return last >= 0 && last < n && last + 8 >= index.startFor(n).anchor;
    }

} // namespace

Engine::Impl::Goal Engine::Impl::goal() const
{
    std::lock_guard lock(m_mutex);
    Goal g;
    g.target = m_target;
    g.serial = m_serial;
    g.delivered = m_delivered;
    g.direction = m_direction;
    g.playing = m_state == PlayState::Playing;
    g.quit = m_quit;
    return g;
}

void Engine::Impl::deliver(
    const FramePtr &frame, uint64_t serial, bool playback, uint64_t generation)
{
    std::lock_guard callbackLock(m_callbackMutex);
    std::function<void(const FramePtr &, uint64_t)> cb;
    {
        std::lock_guard lock(m_mutex);
        if (serial != m_serial || m_quit)
            return; // stale: a newer request or play() came in meanwhile
        if (m_servingIndex != m_index)
            return; // numbered by the provisional index, just replaced: served again
        if (generation != noGeneration && generation != m_generation)
            return; // found in the cache before it was cleared for the new index
        if (!playback && m_delivered)
            return; // already answered (by the other of the two threads)
        m_current = frame;
        m_delivered = true;
        m_passedTargets.clear();
        cb = m_frameCb;
        m_frameCv.notify_all();
    }
    if (cb)
        cb(frame, serial);
}

void Engine::Impl::deliverPassed(const FramePtr &frame)
{
    std::lock_guard callbackLock(m_callbackMutex);
    std::function<void(const FramePtr &, uint64_t)> cb;
    uint64_t serial;
    {
        std::lock_guard lock(m_mutex);
        const int64_t n = frame->index();
        if (m_quit || m_delivered || m_state == PlayState::Playing || m_servingIndex != m_index
            || n >= m_target || (m_current && m_current->index() >= n)
            || !std::binary_search(m_passedTargets.begin(), m_passedTargets.end(), n))
            return;
        m_current = frame;
        m_passedTargets.erase(m_passedTargets.begin(),
                              std::upper_bound(m_passedTargets.begin(), m_passedTargets.end(), n));
        // Asked for and not overtaken by a jump: it carries the current serial.
        serial = m_serial;
        cb = m_frameCb;
    }
    if (cb)
        cb(frame, serial);
}

bool Engine::Impl::serveFromCache()
{
    Goal g = goal();
    if (g.delivered || g.playing)
        return false;
    FramePtr f = m_cache.find(g.target);
    if (!f)
        return false;
    deliver(f, g.serial);
    return true;
}

void Engine::Impl::decodeRun(
    int64_t needFrom, int64_t end, int64_t keepFrom, int64_t keepTo, int64_t skipBefore)
{
    IndexPtr index = m_reader->index();
    if (!index)
        return;
    const uint64_t startSerial = goal().serial;
    const StartPoint *start = &index->startFor(needFrom);
    m_reader->setSkipBefore(skipBefore);
    bool justSeeked = false;
    if (!reachableForward(m_reader->last(), needFrom, *index) || m_reader->atEnd()) {
        m_reader->seek(*start);
        justSeeked = true;
    }
    int retries = 0;
    for (;;) {
        int64_t n = -1;
        AvFramePtr raw = m_reader->next(&n);
        if (!raw)
            return; // end of the stream, or closing
        if (justSeeked && n > needFrom && retries < 3 && start->anchor > 0) {
            // The seek landed past the start point: start again from the one before.
            start = &index->startFor(start->anchor - 1);
            m_reader->seek(*start);
            ++retries;
            continue;
        }
        justSeeked = false;
        FramePtr frame;
        Goal g = goal();
        if (g.serial != startSerial) {
            Window w = windowFor(g.target, g.direction, m_cache.capacityFrames());
            keepFrom = std::min(keepFrom, w.keepFrom);
            keepTo = std::max(keepTo, w.keepTo);
        }
        if ((n >= keepFrom && n <= keepTo) || (!g.delivered && n == g.target)) {
            frame = makeShared(std::move(raw), n);
            m_cache.insert(frame);
        }
        if (!g.delivered && !g.playing) {
            if (n == g.target && frame) {
                deliver(frame, g.serial);
            } else {
                if (frame && n < g.target)
                    deliverPassed(frame);
                serveFromCache();
            }
            g = goal();
        }
        if ((g.playing && g.serial != startSerial) || g.quit)
            return;
        if (!g.delivered) {
            // A request is open: go on only if this run gets there soon.
            if (g.target > n && reachableForward(n, g.target, *index)) {
                end = std::max(end, g.target);
                continue;
            }
            return;
        }
        if (n >= end)
            return;
    }
}

bool Engine::Impl::prefetchStep()
{
    IndexPtr index = m_reader->index();
    Goal g = goal();
    const int64_t count = index->count();
    Window w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    if (g.direction < 0) {
        int64_t lo = std::max<int64_t>(0, g.target - w.behind);
        int64_t runStart = m_cache.runStart(g.target);
        // Refill when less than half of the stretch behind is there.
        if (runStart <= 0 || runStart <= g.target - w.behind / 2 || runStart <= lo)
            return false;
        decodeRun(lo, runStart - 1, lo, w.keepTo, lo);
        return true;
    }
    int64_t hi = std::min(count - 1, g.target + w.ahead);
    int64_t missing = m_cache.firstMissingFrom(g.target + 1, count);
    if (missing < count && missing <= g.target + std::max<int64_t>(1, w.ahead / 2)) {
        decodeRun(missing, hi, w.keepFrom, hi, -1);
        return true;
    }
    // Ahead is filled: a few frames behind too (after a jump there are none),
    // so that a first step back is as quick as a step forward.
    const int64_t lo = std::max<int64_t>(0, g.target - 8);
    const int64_t runStart = m_cache.runStart(g.target);
    if (runStart > lo && runStart <= g.target) {
        decodeRun(lo, runStart - 1, lo, hi, lo);
        return true;
    }
    return false;
}

void Engine::Impl::playMain(uint64_t serial)
{
    IndexPtr index = m_reader->index();
    const int64_t count = index->count();
    const double frameDur = count > 1 ? index->duration() / count : 0.04;
    int64_t next;
    {
        std::lock_guard lock(m_mutex);
        next = m_current ? m_current->index() + 1 : m_target + 1;
    }
    auto stillPlaying = [&] {
        Goal g = goal();
        std::lock_guard lock(m_mutex);
        return g.playing && g.serial == serial && !g.quit && m_index == index;
    };
    auto ensureAhead = [&](int64_t from, int64_t upto) {
        int64_t missing = m_cache.firstMissingFrom(from, std::min(count, upto + 1));
        if (missing >= count || missing > upto)
            return;
        // Frames already behind the clock need decoding only as references.
        int64_t late = index->frameAt(clockNow() - 1.5 * frameDur);
        decodeRun(missing, missing, missing, upto, std::max(missing, late));
    };
    while (stillPlaying()) {
        if (next >= count) {
            // Wait out the last frame, then report the end once.
            while (stillPlaying() && clockNow() < index->duration()) {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(5));
            }
            std::function<void()> cb;
            {
                std::lock_guard lock(m_mutex);
                if (m_state != PlayState::Playing || m_serial != serial)
                    return;
                m_state = PlayState::Stopped;
                m_target = count - 1;
                m_delivered = true;
                cb = m_endCb;
            }
            if (cb)
                cb();
            return;
        }
        // Decoding has fallen a start point behind the clock: go on from the
        // start point at the clock; the frames in between are dropped.
        const int64_t atClock = index->frameAt(clockNow());
        const int64_t restart = index->startFor(atClock).anchor;
        if (restart > next + 1 && !m_cache.contains(next))
            next = restart;
        m_cache.setFocus(next);
        FramePtr frame = m_cache.find(next);
        if (!frame) {
            ensureAhead(next, next + 4);
            frame = m_cache.find(next);
            if (!frame) {
                if (!stillPlaying())
                    return;
                ++next; // a frame decoding cannot give: go on with the next
                continue;
            }
        }
        double clock = clockNow();
        if (frame->time() + 1.5 * frameDur < clock && next + 1 < count) {
            ++next; // late: dropped, never shown late
            continue;
        }
        // Until it is due, decode ahead; sleep when far enough ahead.
        while (stillPlaying()) {
            double wait = frame->time() - clockNow();
            if (wait <= 0)
                break;
            int64_t have = m_cache.firstMissingFrom(next + 1, count) - next;
            if (have < 12 && wait > 0.004) {
                ensureAhead(next + 1, next + 12);
                continue;
            }
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, std::chrono::microseconds(int64_t(std::min(wait, 0.005) * 1e6)));
        }
        if (!stillPlaying())
            return;
        deliver(frame, serial, true);
        {
            std::lock_guard lock(m_mutex);
            m_playPosition = frame->time();
        }
        ++next;
    }
}

void Engine::Impl::deliveryMain()
{
    uint64_t seen = 0;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] {
            return m_quit
                || (m_serial != seen && !m_delivered && m_state != PlayState::Playing
                    && m_servingIndex);
        });
        if (m_quit)
            return;
        seen = m_serial;
        // Looked up under m_mutex, so that an index switch (which clears the
        // cache under it) cannot come between; the generation catches one after.
        const uint64_t generation = m_generation;
        FramePtr frame = m_cache.find(m_target);
        lock.unlock();
        if (frame)
            deliver(frame, seen, false, generation);
        lock.lock();
    }
}

void Engine::Impl::videoMain()
{
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_quit || m_index; });
        if (m_quit)
            return;
        m_reader->setIndex(m_index);
        m_servingIndex = m_index;
        m_wake.notify_all();
    }
    IndexPtr readerIndex = m_index;
    uint64_t prefetchSerial = 0;
    int prefetchRuns
        = 0; // stretches fetched for prefetchSerial; bounded so a broken file cannot spin
    while (true) {
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
            if (m_index != readerIndex) {
                // The exact index replaces the provisional one: frames may be
                // numbered differently, so decoded ones go and the current
                // request is answered again (with the same serial).
                readerIndex = m_index;
                m_reader->setIndex(readerIndex);
                m_servingIndex = readerIndex;
                ++m_generation;
                m_cache.clear();
                m_target = std::min(m_target, readerIndex->count() - 1);
                if (m_state != PlayState::Playing)
                    m_delivered = false;
            }
        }
        Goal g = goal();
        if (g.playing) {
            playMain(g.serial);
            continue;
        }
        if (!g.delivered) {
            if (serveFromCache())
                continue;
            Window w = windowFor(g.target, g.direction, m_cache.capacityFrames());
            // A jump decodes only what its frame needs; prefetch fills in around it.
            decodeRun(g.target, g.target, w.keepFrom, w.keepTo, g.target);
            Goal after = goal();
            if (after.serial == g.serial && !after.delivered) {
                // Decoding could not give this frame (a broken file): show the
                // nearest earlier one rather than wait forever.
                FramePtr nearest;
                for (int64_t n = g.target; n >= 0 && !nearest && g.target - n < 1000; --n)
                    nearest = m_cache.find(n);
                {
                    std::lock_guard lock(m_mutex);
                    if (!nearest)
                        nearest = m_current;
                }
                if (nearest)
                    deliver(nearest, g.serial);
                else {
                    std::lock_guard lock(m_mutex);
                    m_delivered = true;
                }
            }
            continue;
        }
        if (prefetchSerial != g.serial) {
            prefetchSerial = g.serial;
            prefetchRuns = 0;
        }
        if (prefetchRuns < 4 && prefetchStep()) {
            ++prefetchRuns;
            continue;
        }
        prefetchRuns = 4; // prefetch done for this request: sleep until the next
        std::unique_lock lock(m_mutex);
        m_wake.wait(
            lock, [&] { return m_quit || m_serial != g.serial || m_state == PlayState::Playing; });
    }
}

} // namespace media
