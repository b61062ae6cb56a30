#include "engine_impl.h"

#include "play_ahead.h"

#include <algorithm>

namespace media {

// Playback, on the video thread: shows each frame when the clock reaches its
// time, decoding ahead while it waits; drops frames that are already late.

Engine::Impl::PlayRun Engine::Impl::startPlayRun(uint64_t serial)
{
    PlayRun run;
    run.serial = serial;
    run.index = m_reader->index();
    run.count = run.index->count();
    run.frameDur
        = run.count > 1 ? run.index->duration() / double(run.count) : 1.0 / tuning::fallbackFps;
    std::lock_guard lock(m_mutex);
    run.next = m_current ? m_current->index() + 1 : m_target + 1;
    return run;
}

bool Engine::Impl::stillPlaying(const PlayRun &run) const
{
    std::lock_guard lock(m_mutex);
    return m_state == PlayState::Playing && m_serial == run.serial && !m_quit
        && m_index == run.index;
}

void Engine::Impl::finishPlayback(const PlayRun &run)
{
    // Wait out the last frame, then report the end once.
    while (stillPlaying(run) && clockNow() < run.index->duration()) {
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, tuning::endPoll);
    }
    std::function<void()> cb;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != PlayState::Playing || m_serial != run.serial)
            return;
        m_state = PlayState::Stopped;
        m_target = run.count - 1;
        m_delivered = true;
        cb = m_endCb;
    }
    if (cb)
        cb();
}

void Engine::Impl::skipToClock(PlayRun &run)
{
    // Decoding has fallen a start point behind the clock: go on from the
    // start point at the clock; the frames in between are dropped.
    const int64_t atClock = run.index->frameAt(clockNow());
    const int64_t restart = m_reader->startFor(atClock).anchor;
    if (restart > run.next + 1 && !m_cache.contains(run.next))
        run.next = restart;
}

bool Engine::Impl::decodeAhead(const PlayRun &run, int64_t from, int64_t upto, Pace pace)
{
    // Stepping on, the reader heads for the first missing frame however far
    // that lies: the frames up to it are cached but have to be passed.
    int64_t missing = m_cache.firstMissingFrom(from, run.count);
    if (missing >= run.count || (pace == Pace::UpToIt && missing > upto))
        return false;
    // Frames already behind the clock need decoding only as references.
    int64_t late = run.index->frameAt(clockNow() - tuning::lateFrames * run.frameDur);
    const int64_t until = pace == Pace::OnePicture ? nextPictureTowards(missing, m_reader->last(),
                              m_reader->startFor(missing).anchor, m_reader->atEnd())
                                                   : missing;
    decodeRun(until, until, until, std::max(upto, missing), std::max(missing, late));
    return true;
}

int64_t Engine::Impl::leadOf(const PlayRun &run) const
{
    return playLead(run.next, m_cache.firstMissingFrom(run.next + 1, run.count), m_reader->last());
}

FramePtr Engine::Impl::frameToPlay(PlayRun &run)
{
    m_cache.setFocus(run.next, 1, FrameCache::Keep::AheadOfFocus);
    if (FramePtr frame = m_cache.find(run.next))
        return frame;
    const auto t0 = SteadyClock::now();
    if (decodeAhead(run, run.next, run.next + tuning::playRefillFrames, Pace::UpToIt)) {
        // The pace is per picture: a refill decodes several, and a seek more.
        const std::chrono::duration<double> took = SteadyClock::now() - t0;
        const double perPicture = took.count() / double(std::max<int64_t>(1, m_runPictures));
        run.decodePace += (perPicture - run.decodePace) * tuning::decodePaceWeight;
    }
    return m_cache.find(run.next);
}

bool Engine::Impl::isLate(const PlayRun &run, const VideoFrame &frame) const
{
    // A late frame is dropped when the next one is already decoded or the
    // decoder keeps up with the clip. Where it cannot (8K on few cores),
    // every frame is late: they are shown at the decoder's pace instead.
    const bool keepsUp = m_cache.contains(run.next + 1) || run.decodePace < run.frameDur;
    return frame.time() + tuning::lateFrames * run.frameDur < clockNow() && run.next + 1 < run.count
        && keepsUp;
}

bool Engine::Impl::waitUntilDue(const PlayRun &run, const VideoFrame &frame)
{
    // Until it is due, decode ahead; sleep when far enough ahead.
    while (stillPlaying(run)) {
        double wait = frame.time() - clockNow();
        if (wait <= 0)
            return true;
        if (leadOf(run) < tuning::playAheadFrames && wait > tuning::minDecodeWait
            && decodeAhead(run, run.next + 1, run.next + tuning::playAheadFrames, Pace::OnePicture))
            continue;
        std::unique_lock lock(m_mutex);
        auto sleep = std::chrono::duration<double>(std::min(wait, tuning::maxPlaySleep));
        m_wake.wait_for(lock, std::chrono::duration_cast<std::chrono::microseconds>(sleep));
    }
    return false;
}

void Engine::Impl::showPlayed(const PlayRun &run, const FramePtr &frame)
{
    deliver(frame, run.serial, true);
    std::lock_guard lock(m_mutex);
    m_playPosition = frame->time();
}

void Engine::Impl::playMain(uint64_t serial)
{
    PlayRun run = startPlayRun(serial);
    while (stillPlaying(run)) {
        if (run.next >= run.count) {
            finishPlayback(run);
            return;
        }
        skipToClock(run);
        FramePtr frame = frameToPlay(run);
        if (!frame) {
            if (!stillPlaying(run))
                return;
            ++run.next; // a frame decoding cannot give: go on with the next
            continue;
        }
        if (isLate(run, *frame)) {
            ++run.next; // dropped: the next one is there already
            continue;
        }
        if (!waitUntilDue(run, *frame))
            return;
        showPlayed(run, frame);
        ++run.next;
    }
}

} // namespace media
