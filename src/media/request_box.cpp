// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_box.h"

#include "engine_tuning.h"
#include "frame_window.h"
#include "media_error.h"

#include <algorithm>

namespace media {

// ---- Caller's thread --------------------------------------------------------

void RequestBox::open(FramePtr frame0)
{
    MutexLock lock(m_mutex);
    m_open = true;
    m_quit = false;
    m_target = 0;
    m_previousTarget = 0;
    m_delivered = true;
    m_direction = 1;
    m_state = PlayState::Stopped;
    m_current = std::move(frame0);
    m_currentBounds = true;
    m_runSerial = m_serial + 1; // the first request's
    m_stats = {};
}

void RequestBox::close()
{
    MutexLock lock(m_mutex);
    m_quit = true;
    m_videoWake.notify_all();
    m_deliveryWake.notify_all();
    m_answered.notify_all();
    m_idle.notify_all();
}

void RequestBox::clear()
{
    MutexLock lock(m_mutex);
    m_open = false;
    m_current.reset();
    m_state = PlayState::Stopped;
    m_serial++;
}

bool RequestBox::isOpen() const
{
    MutexLock lock(m_mutex);
    return m_open;
}

void RequestBox::setFrameCallback(FrameCallback cb)
{
    MutexLock lock(m_mutex);
    m_frameCb = std::move(cb);
}

void RequestBox::setIndexCallback(std::function<void()> cb)
{
    MutexLock lock(m_mutex);
    m_indexCb = std::move(cb);
}

void RequestBox::setEndCallback(std::function<void()> cb)
{
    MutexLock lock(m_mutex);
    m_endCb = std::move(cb);
}

RequestBox::Asked RequestBox::ask(int64_t n, const IndexSlot &slot, PlayQueue &queue)
{
    MutexLock lock(m_mutex);
    if (!m_open)
        throw MediaError("no clip is open");
    n = std::clamp<int64_t>(n, 0, slot.count() - 1);
    if (m_current && n < m_current->index())
        m_currentBounds = false;
    const bool goesOn = n > m_target && m_direction > 0 && m_state != PlayState::Playing;
    if (goesOn) {
        // The open request stays wanted, as a frame on the way to the new one.
        if (!m_delivered)
            m_passedTargets.add(m_target, tuning::maxPassedStretches);
    } else if (n != m_target) {
        m_passedTargets.clear();
    }
    if (n < m_target)
        m_direction = -1;
    else if (n > m_target)
        m_direction = 1;
    Asked asked;
    asked.endedPlaying = m_state == PlayState::Playing;
    if (asked.endedPlaying)
        leavePlaying(PlayState::Paused, queue);
    m_previousTarget = m_target;
    m_target = n;
    asked.target = n;
    asked.direction = m_direction;
    asked.serial = ++m_serial;
    if (!goesOn && n != m_previousTarget)
        m_runSerial = asked.serial;
    m_delivered = false;
    m_videoWake.notify_all();
    m_deliveryWake.notify_all();
    return asked;
}

RequestBox::Started RequestBox::play(const IndexSlot &slot, PlayClock &clock)
{
    MutexLock lock(m_mutex);
    if (!m_open)
        throw MediaError("no clip is open");
    Started started;
    if (m_state == PlayState::Playing) {
        started.serial = m_serial;
        return started;
    }
    started.from = slot.timeOf(m_target);
    clock.start(*started.from);
    m_state = PlayState::Playing;
    m_direction = 1;
    m_delivered = true;
    started.serial = ++m_serial;
    m_runSerial = started.serial;
    m_videoWake.notify_all();
    return started;
}

bool RequestBox::pause(bool dropSound, PlayQueue &queue)
{
    MutexLock lock(m_mutex);
    if (!m_open)
        return false;
    const PlayState next = dropSound ? PlayState::Stopped : PlayState::Paused;
    if (m_state == PlayState::Playing) {
        // The frame on screen stays; frames of the run still in flight are stale.
        if (m_current)
            m_target = m_current->index();
        m_delivered = true;
        m_runSerial = ++m_serial;
        m_videoWake.notify_all();
        leavePlaying(next, queue);
    } else {
        m_state = next;
    }
    return true;
}

void RequestBox::leavePlaying(PlayState next, PlayQueue &queue)
{
    m_state = next;
    queue.stop();
}

double RequestBox::position(const IndexSlot &slot, const PlayClock &clock) const
{
    MutexLock lock(m_mutex);
    return positionLocked(slot, clock);
}

double RequestBox::positionLocked(const IndexSlot &slot, const PlayClock &clock) const
{
    if (m_state != PlayState::Playing)
        return slot.timeOf(m_target);
    return clock.now();
}

int64_t RequestBox::positionFrame(double clockTime, const IndexSlot &slot) const
{
    MutexLock lock(m_mutex);
    if (m_state != PlayState::Playing)
        return m_target;
    if (m_current)
        return m_current->index();
    IndexPtr index = slot.latest();
    return index ? index->frameAt(clockTime) : 0;
}

uint64_t RequestBox::serial() const
{
    MutexLock lock(m_mutex);
    return m_serial;
}

bool RequestBox::stillWanted(uint64_t serial, int64_t n) const
{
    MutexLock lock(m_mutex);
    if (serial == m_serial)
        return true;
    // Handed out on the way of the forward run of requests that is still
    // going: the user passed it, and it lies after what came before it.
    return serial >= m_runSerial && m_direction > 0 && m_state != PlayState::Playing
        && n <= m_target;
}

FramePtr RequestBox::current() const
{
    MutexLock lock(m_mutex);
    return m_current;
}

PlayState RequestBox::state() const
{
    MutexLock lock(m_mutex);
    return m_state;
}

EngineStats RequestBox::stats() const
{
    MutexLock lock(m_mutex);
    return m_stats;
}

FramePtr RequestBox::waitAnswer(uint64_t serial, std::chrono::steady_clock::time_point deadline)
{
    MutexLock lock(m_mutex);
    while (!m_quit && !(m_serial == serial && m_delivered))
        if (!lock.waitUntil(m_answered, deadline))
            break;
    if (m_quit || m_serial != serial || !m_delivered)
        return nullptr;
    // A request that found nothing to show is answered at once, without a frame.
    if (!m_current || m_current->index() != m_target)
        return nullptr;
    return m_current;
}

bool RequestBox::idleLocked(const IndexSlot &slot) const
{
    // Waiting for a request newer than the one it served is not idle: the
    // delivery thread may have answered that one from the cache before the
    // video thread woke to prefetch around it.
    return m_videoWaiting && m_videoWaitingServed == m_serial && m_delivered && slot.servingLatest()
        && m_state != PlayState::Playing;
}

bool RequestBox::waitIdle(std::chrono::steady_clock::time_point deadline, const IndexSlot &slot)
{
    MutexLock lock(m_mutex);
    while (!idleLocked(slot) && !m_quit && m_open)
        if (!lock.waitUntil(m_idle, deadline))
            break;
    return idleLocked(slot) && m_open && !m_quit;
}

// ---- Index thread -----------------------------------------------------------

bool RequestBox::publish(IndexSlot &slot, IndexPtr provisional)
{
    MutexLock lock(m_mutex);
    if (m_quit)
        return false;
    slot.publish(std::move(provisional));
    m_videoWake.notify_all();
    return true;
}

std::optional<std::function<void()>> RequestBox::publishExact(
    IndexSlot &slot, IndexPtr index, std::string failure)
{
    MutexLock lock(m_mutex);
    if (m_quit)
        return std::nullopt;
    m_target = std::min(m_target, index->count() - 1);
    slot.publishExact(std::move(index), std::move(failure));
    m_videoWake.notify_all();
    return m_indexCb;
}

// ---- Video thread -----------------------------------------------------------

Goal RequestBox::goal(const IndexSlot &slot) const
{
    MutexLock lock(m_mutex);
    Goal g;
    g.target = m_target;
    g.serial = m_serial;
    g.delivered = m_delivered;
    g.direction = m_direction;
    g.playing = m_state == PlayState::Playing;
    g.quit = m_quit;
    g.generation = slot.generation();
    g.firstWanted = m_passedTargets.empty() ? m_target : m_passedTargets.first();
    g.previousTarget = m_previousTarget;
    return g;
}

int64_t RequestBox::passedAfter(int64_t n) const
{
    MutexLock lock(m_mutex);
    return m_passedTargets.firstAfter(n);
}

bool RequestBox::waitForFirstIndex(IndexSlot &slot)
{
    MutexLock lock(m_mutex);
    while (!m_quit && !slot.latest())
        lock.wait(m_videoWake);
    if (m_quit)
        return false;
    slot.takeUp();
    m_deliveryWake.notify_all();
    return true;
}

RequestBox::TakeUp RequestBox::takeUpIndex(IndexSlot &slot, FrameCache &cache)
{
    MutexLock lock(m_mutex);
    if (m_quit)
        return TakeUp::Closing;
    // The exact index replaces the provisional one: frames may be numbered
    // differently, so decoded ones go and the current request is answered
    // again (with the same serial).
    if (!slot.takeUp())
        return TakeUp::Same;
    cache.clear();
    m_target = std::min(m_target, slot.serving()->count() - 1);
    if (m_state != PlayState::Playing)
        m_delivered = false;
    return TakeUp::Replaced;
}

void RequestBox::waitForNextRequest(uint64_t served, const IndexSlot &slot)
{
    MutexLock lock(m_mutex);
    m_videoWaiting = true;
    m_videoWaitingServed = served;
    m_idle.notify_all();
    while (!m_quit && m_serial == served && m_state != PlayState::Playing && slot.servingLatest())
        lock.wait(m_videoWake);
    m_videoWaiting = false;
}

void RequestBox::answerWithoutFrame()
{
    MutexLock lock(m_mutex);
    m_delivered = true;
    m_passedTargets.clear();
    m_answered.notify_all();
}

bool RequestBox::deliver(const FramePtr &frame, uint64_t serial, Answer how, uint64_t generation,
    const RunCounts &counts, const IndexSlot &slot)
{
    MutexLock callbackLock(m_callbackMutex);
    const std::optional<FrameCallback> cb = handOut(frame, serial, how, generation, counts, slot);
    if (!cb)
        return false;
    if (*cb)
        (*cb)(frame, serial);
    return true;
}

void RequestBox::deliverPassed(const FramePtr &frame, const IndexSlot &slot)
{
    MutexLock callbackLock(m_callbackMutex);
    const auto shown = handOutPassed(frame, slot);
    if (shown && shown->first)
        shown->first(frame, shown->second);
}

std::optional<FrameCallback> RequestBox::handOut(const FramePtr &frame, uint64_t serial, Answer how,
    uint64_t generation, const RunCounts &counts, const IndexSlot &slot)
{
    MutexLock lock(m_mutex);
    if (serial != m_serial || m_quit)
        return std::nullopt; // stale: a newer request or play() came in meanwhile
    if (!slot.servingLatest())
        return std::nullopt; // numbered by the provisional index, just replaced: served again
    if (how == Answer::Cached && generation != slot.generation())
        return std::nullopt; // found in the cache before it was cleared for the new index
    if (how != Answer::Played && m_delivered)
        return std::nullopt; // already answered (by the other of the two threads)
    m_current = frame;
    m_currentBounds = true;
    if (how == Answer::Cached)
        ++m_stats.answeredFromCache;
    if (how == Answer::Decoded) {
        ++m_stats.answeredByDecoding;
        m_stats.lastAnswerPictures = counts.pictures;
        m_stats.lastAnswerRunsRedone = counts.redone;
        m_stats.runsRedoneExactly = counts.redoneInAll;
    }
    m_delivered = true;
    m_passedTargets.clear();
    m_answered.notify_all();
    return m_frameCb;
}

std::optional<std::pair<FrameCallback, uint64_t>> RequestBox::handOutPassed(
    const FramePtr &frame, const IndexSlot &slot)
{
    MutexLock lock(m_mutex);
    const int64_t n = frame->index();
    if (m_quit || m_delivered || m_state == PlayState::Playing || !slot.servingLatest()
        || n >= m_target || (m_current && m_currentBounds && m_current->index() >= n)
        || !m_passedTargets.contains(n))
        return std::nullopt;
    m_current = frame;
    m_currentBounds = true;
    m_passedTargets.dropUpTo(n);
    // Asked for and not overtaken by a jump: it carries the current serial.
    return std::pair { m_frameCb, m_serial };
}

// ---- Delivery thread --------------------------------------------------------

std::optional<RequestBox::Lookup> RequestBox::waitToLookUp(
    uint64_t seen, const IndexSlot &slot, FrameCache &cache)
{
    MutexLock lock(m_mutex);
    while (!m_quit
        && !(m_serial != seen && !m_delivered && m_state != PlayState::Playing && slot.serving()))
        lock.wait(m_deliveryWake);
    if (m_quit)
        return std::nullopt;
    // Looked up under the box's lock, so that an index switch (which clears
    // the cache under it) cannot come between; the generation catches one after.
    return Lookup { m_serial, slot.generation(), cache.find(m_target) };
}

// ---- Playback ---------------------------------------------------------------

int64_t RequestBox::beginPlayback(
    uint64_t serial, size_t queueFrames, double frameDur, PlayQueue &queue)
{
    MutexLock lock(m_mutex);
    // A pause or a request may have come first: that playback never runs.
    if (m_state == PlayState::Playing && m_serial == serial)
        queue.begin(serial, queueFrames, frameDur);
    // The clock starts at the frame asked for last: playback goes on after it
    // when it is on screen, else (a request play overtook) shows it first.
    const bool shown = m_current && m_current->index() == m_target;
    return shown ? m_target + 1 : m_target;
}

bool RequestBox::stillPlaying(uint64_t serial, const IndexPtr &index, const IndexSlot &slot) const
{
    MutexLock lock(m_mutex);
    return m_state == PlayState::Playing && m_serial == serial && !m_quit && slot.latest() == index;
}

std::optional<std::function<void()>> RequestBox::endPlayback(
    uint64_t serial, int64_t count, PlayQueue &queue)
{
    MutexLock lock(m_mutex);
    if (m_state != PlayState::Playing || m_serial != serial)
        return std::nullopt;
    leavePlaying(PlayState::Stopped, queue);
    m_target = count - 1;
    m_delivered = true;
    return m_endCb;
}

void RequestBox::countPlayPictures(int64_t pictures)
{
    MutexLock lock(m_mutex);
    m_stats.playPictures += pictures;
}

void RequestBox::countShown(bool shown)
{
    MutexLock lock(m_mutex);
    m_stats.playShown += shown ? 1 : 0;
}

} // namespace media
