// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_impl.h"

#include "frame_window.h"

#include <algorithm>
#include <limits>

namespace media {

// The video thread: answers requests, prefetches around them and hands
// playback over to playMain() (playback.cpp); deliveryMain() is the delivery
// thread. Everything else here runs on the video thread.

Goal Engine::Impl::goal() const
{
    MutexLock lock(m_mutex);
    Goal g;
    g.target = m_target;
    g.serial = m_serial;
    g.delivered = m_delivered;
    g.direction = m_direction;
    g.playing = m_state == PlayState::Playing;
    g.quit = m_quit;
    g.generation = m_indexSlot.generation();
    g.firstWanted = m_passedTargets.empty() ? m_target : m_passedTargets.front();
    return g;
}

int64_t Engine::Impl::answerFrom(const Goal &g) const
{
    if (g.direction > 0)
        return g.target;
    const FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    return backAnswerFrom(g.target, m_reader->startFor(g.target).anchor, w,
        backAnswerLead(int64_t(m_info.width) * m_info.height));
}

bool Engine::Impl::deliver(
    const FramePtr &frame, uint64_t serial, bool playback, uint64_t generation)
{
    MutexLock callbackLock(m_callbackMutex);
    std::function<void(const FramePtr &, uint64_t)> cb;
    {
        MutexLock lock(m_mutex);
        if (serial != m_serial || m_quit)
            return false; // stale: a newer request or play() came in meanwhile
        if (!m_indexSlot.servingLatest())
            return false; // numbered by the provisional index, just replaced: served again
        if (generation != noGeneration && generation != m_indexSlot.generation())
            return false; // found in the cache before it was cleared for the new index
        if (!playback && m_delivered)
            return false; // already answered (by the other of the two threads)
        m_current = frame;
        if (!playback && generation != noGeneration)
            ++m_stats.answeredFromCache;
        if (!playback && generation == noGeneration) {
            ++m_stats.answeredByDecoding;
            m_stats.lastAnswerPictures = m_runPictures;
            m_stats.lastAnswerRunsRedone = m_runRedone;
            m_stats.runsRedoneExactly = m_reader->runsRedoneExactly();
        }
        m_delivered = true;
        m_passedTargets.clear();
        cb = m_frameCb;
        m_frameCv.notify_all();
    }
    if (cb)
        cb(frame, serial);
    return true;
}

PassedFrame Engine::Impl::nextPassedAfter(int64_t n) const
{
    PassedFrame passed;
    {
        MutexLock lock(m_mutex);
        auto it = std::upper_bound(m_passedTargets.begin(), m_passedTargets.end(), n);
        if (it == m_passedTargets.end())
            return passed;
        passed.frame = *it;
    }
    passed.anchor = m_reader->startFor(passed.frame).anchor;
    return passed;
}

void Engine::Impl::deliverPassed(const FramePtr &frame)
{
    MutexLock callbackLock(m_callbackMutex);
    std::function<void(const FramePtr &, uint64_t)> cb;
    uint64_t serial;
    {
        MutexLock lock(m_mutex);
        const int64_t n = frame->index();
        if (m_quit || m_delivered || m_state == PlayState::Playing || !m_indexSlot.servingLatest()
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
    deliver(f, g.serial, false, g.generation);
    return true;
}

void Engine::Impl::decodeRun(DecodeRange range)
{
    if (!m_reader->index())
        return;
    const Goal atStart = goal();
    const RunOrigin origin { atStart.serial, atStart.target };
    StartPoint start = m_reader->startFor(range.needFrom);
    m_reader->setSkipBefore(range.skipBefore);
    // Every picture the decoder gives counts, also those of a pass begun
    // again: the work a jump costs, not only what it shows.
    const int64_t picturesBefore = m_reader->picturesDecoded();
    const int64_t redoneBefore = m_reader->runsRedoneExactly();
    m_runPictures = m_runRedone = 0;
    bool justSeeked = false;
    if (!reachableForward(m_reader->last(), range.needFrom, start.anchor) || m_reader->atEnd()) {
        m_reader->seek(start);
        justSeeked = true;
    }
    int retries = 0;
    for (;;) {
        std::optional<DecodedPicture> picture = m_reader->next();
        m_runPictures = m_reader->picturesDecoded() - picturesBefore;
        m_runRedone = m_reader->runsRedoneExactly() - redoneBefore;
        if (!picture) {
            // The stream ended before this start point gave a picture (an
            // intra refresh that completes only after the end of the clip):
            // the frames after it are reached from the start point before.
            if (justSeeked && !goal().quit
                && startEarlier(std::numeric_limits<int64_t>::max(), range.needFrom, start.anchor,
                    start.fileStart, retries)) {
                m_reader->forbidLastStart();
                start = m_reader->startFor(range.needFrom);
                m_reader->seek(start);
                ++retries;
                continue;
            }
            return; // end of the stream, or closing
        }
        const int64_t n = picture->number;
        if (justSeeked && startEarlier(n, range.needFrom, start.anchor, start.fileStart, retries)) {
            start = earlierStart(range.needFrom, start);
            m_reader->seek(start);
            ++retries;
            continue;
        }
        justSeeked = false;
        Goal g = goal();
        if (g.serial != origin.serial)
            widenKeep(range, g);
        g = handOut(keepDecoded(std::move(picture->frame), n, range, g), n, g);
        const int64_t targetAnchor = g.delivered ? 0 : m_reader->startFor(g.target).anchor;
        const PassedFrame passed = g.delivered ? PassedFrame {} : nextPassedAfter(n);
        switch (afterFrame(g, origin, n, range.end, targetAnchor, passed)) {
        case AfterFrame::Stop:
            return;
        case AfterFrame::Next:
            break;
        case AfterFrame::FollowRequest:
            followRequest(range, g,
                decodeOnTo(n, range.end, g.target, targetAnchor, passed.frame, passed.anchor));
            break;
        }
    }
}

StartPoint Engine::Impl::earlierStart(int64_t needFrom, const StartPoint &tried) const
{
    StartPoint earlier = m_reader->startFor(needFrom);
    if (earlier.anchor >= tried.anchor)
        earlier = m_reader->startFor(tried.anchor - 1);
    return earlier;
}

void Engine::Impl::widenKeep(DecodeRange &range, const Goal &g) const
{
    // A newer request came during the run: what it will want is kept too.
    const FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    range.keepFrom = std::min(range.keepFrom, w.keepFrom);
    range.keepTo = std::max(range.keepTo, w.keepTo);
}

FramePtr Engine::Impl::keepDecoded(
    AvFramePtr raw, int64_t n, const DecodeRange &range, const Goal &g)
{
    // Frames passed on the way are made to be shown, however far behind the
    // target the decoder has fallen.
    const bool wanted = !g.delivered && n >= g.firstWanted && n <= g.target;
    if ((n < range.keepFrom || n > range.keepTo) && !wanted)
        return nullptr;
    FramePtr frame = makeShared(std::move(raw), n);
    m_cache.insert(frame);
    return frame;
}

Goal Engine::Impl::handOut(const FramePtr &frame, int64_t n, const Goal &g)
{
    if (g.delivered || g.playing)
        return g;
    if (n == g.target && frame) {
        deliver(frame, g.serial);
    } else {
        if (frame && n < g.target)
            deliverPassed(frame);
        serveFromCache();
    }
    return goal();
}

void Engine::Impl::followRequest(DecodeRange &range, const Goal &g, int64_t to)
{
    // Past this run's own stretch only the request's frames count: the
    // frames on the way that nothing refers to are left out, as a seek to
    // it would leave them out.
    if (to > range.end)
        m_reader->skipMoreBefore(std::min(g.firstWanted, answerFrom(g)));
    range.end = std::max(range.end, to);
}

bool Engine::Impl::prefetchStep()
{
    IndexPtr index = m_reader->index();
    Goal g = goal();
    const int64_t count = index->count();
    FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    if (g.direction < 0) {
        const Stretch behind
            = stretchBehind(g.target, m_cache, *index, int64_t(m_info.width) * m_info.height);
        if (!behind)
            return false;
        decodeRun({ behind.from, behind.to, behind.from, behind.to, behind.from });
        return true;
    }
    int64_t hi = std::min(count - 1, g.target + w.ahead);
    int64_t missing = m_cache.firstMissingFrom(g.target + 1, count);
    if (missing < count && missing <= g.target + std::max<int64_t>(1, w.ahead / 2)) {
        decodeRun({ missing, hi, w.keepFrom, hi, -1 });
        return true;
    }
    // Ahead is filled: the frames behind too (after a jump there are none),
    // so that a first step back is as quick as a step forward.
    const Stretch behind = stretchAfterJump(g.target, w, m_cache,
        m_reader->startFor(std::max<int64_t>(0, m_cache.runStart(g.target) - 1)).anchor);
    if (!behind)
        return false;
    decodeRun({ behind.from, behind.to, behind.from, hi, behind.from });
    return true;
}

void Engine::Impl::deliveryMain()
{
    uint64_t seen = 0;
    MutexLock lock(m_mutex);
    while (true) {
        while (!m_quit
            && !(m_serial != seen && !m_delivered && m_state != PlayState::Playing
                && m_indexSlot.serving()))
            lock.wait(m_deliveryWake);
        if (m_quit)
            return;
        seen = m_serial;
        // Looked up under m_mutex, so that an index switch (which clears the
        // cache under it) cannot come between; the generation catches one after.
        const uint64_t generation = m_indexSlot.generation();
        FramePtr frame = m_cache.find(m_target);
        lock.unlock();
        if (frame)
            deliver(frame, seen, false, generation);
        lock.lock();
    }
}

bool Engine::Impl::waitForFirstIndex()
{
    MutexLock lock(m_mutex);
    while (!m_quit && !m_indexSlot.latest())
        lock.wait(m_videoWake);
    if (m_quit)
        return false;
    m_indexSlot.takeUp();
    m_reader->setIndex(m_indexSlot.serving());
    m_deliveryWake.notify_all();
    return true;
}

bool Engine::Impl::switchToNewIndex()
{
    MutexLock lock(m_mutex);
    if (m_quit)
        return false;
    // The exact index replaces the provisional one: frames may be numbered
    // differently, so decoded ones go and the current request is answered
    // again (with the same serial).
    if (!m_indexSlot.takeUp())
        return true;
    const IndexPtr serving = m_indexSlot.serving();
    m_reader->setIndex(serving);
    m_cache.clear();
    m_target = std::min(m_target, serving->count() - 1);
    if (m_state != PlayState::Playing)
        m_delivered = false;
    return true;
}

void Engine::Impl::answerRequest(const Goal &g)
{
    if (serveFromCache())
        return;
    FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    // A jump decodes only what its frame needs; prefetch fills in around it.
    // Stepping back, the decode passes the frames the next steps ask for on
    // its way: they are kept, or every step would decode its GOP again.
    const int64_t from = answerFrom(g);
    decodeRun({ from, g.target, std::min(from, w.keepFrom), w.keepTo, from });
    Goal after = goal();
    if (after.serial == g.serial && !after.delivered)
        fallBackToNearest(g);
}

void Engine::Impl::fallBackToNearest(const Goal &g)
{
    if (m_file->shrunk()) {
        // The file was cut while open: a frame past the cut is gone, and no
        // other frame's picture stands in for it.
        answerWithoutFrame();
        return;
    }
    // Decoding could not give this frame (a broken file): show the nearest
    // earlier picture under this frame's number rather than wait forever.
    FramePtr nearest;
    for (int64_t n = g.target; n >= 0 && !nearest && g.target - n < tuning::nearestFrameSearch; --n)
        nearest = m_cache.find(n);
    {
        MutexLock lock(m_mutex);
        if (!nearest)
            nearest = m_current;
    }
    if (!nearest) {
        answerWithoutFrame();
        return;
    }
    AvFramePtr picture = makeFrame();
    if (av_frame_ref(picture.get(), nearest->avFrame()) >= 0)
        deliver(makeShared(std::move(picture), g.target), g.serial);
    else
        deliver(nearest, g.serial);
}

void Engine::Impl::answerWithoutFrame()
{
    // The request is answered at once: a waiter learns there is no frame.
    MutexLock lock(m_mutex);
    m_delivered = true;
    m_passedTargets.clear();
    m_frameCv.notify_all();
}

bool Engine::Impl::prefetchFor(const Goal &g, PrefetchBudget &budget)
{
    if (budget.serial != g.serial) {
        budget.serial = g.serial;
        budget.runs = 0;
    }
    if (budget.runs < tuning::prefetchRunsPerRequest && prefetchStep()) {
        ++budget.runs;
        return true;
    }
    budget.runs = tuning::prefetchRunsPerRequest; // done for this request
    return false;
}

void Engine::Impl::waitForNextRequest(const Goal &g)
{
    MutexLock lock(m_mutex);
    m_videoWaiting = true;
    m_videoWaitingServed = g.serial;
    m_idleCv.notify_all();
    while (!m_quit && m_serial == g.serial && m_state != PlayState::Playing
        && m_indexSlot.servingLatest())
        lock.wait(m_videoWake);
    m_videoWaiting = false;
}

void Engine::Impl::videoMain()
{
    if (!waitForFirstIndex())
        return;
    PrefetchBudget prefetch;
    while (switchToNewIndex()) {
        Goal g = goal();
        if (g.playing)
            playMain(g.serial);
        else if (!g.delivered)
            answerRequest(g);
        else if (!prefetchFor(g, prefetch))
            waitForNextRequest(g);
    }
}

} // namespace media
