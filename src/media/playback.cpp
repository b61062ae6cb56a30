// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_worker.h"

#include "engine_tuning.h"
#include "play_ahead.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace media {

using SteadyClock = std::chrono::steady_clock;

// Playback. The video thread decodes the frames in order and queues them,
// decoding ahead while the queue is full; the presentation thread (the
// presenter, presenter.h) shows each
// when the clock reaches its time, so that a decode that blocks for a while
// (a frame thread waiting on its references) does not make frames late.
// Frames already late are dropped, on either side of the queue.

VideoWorker::PlayRun VideoWorker::startPlayRun(uint64_t serial)
{
    PlayRun run;
    run.serial = serial;
    run.index = m_reader->index();
    run.count = run.index->count();
    run.frameDur
        = run.count > 1 ? run.index->duration() / double(run.count) : 1.0 / tuning::fallbackFps;
    const auto queued = int64_t(std::ceil(tuning::playQueueSeconds / run.frameDur));
    // The queued frames and those decoded ahead stay in the cache together
    // (with 8K pictures it holds a dozen or so): a frame decoded ahead and
    // dropped again for room would cost its GOP's decode once more.
    const int64_t capacity = m_cache.capacityFrames();
    run.aheadFrames = std::clamp<int64_t>(
        capacity * tuning::playAheadShareTenths / 10, 1, tuning::playAheadFrames);
    const auto queueFrames = size_t(std::clamp<int64_t>(std::min(queued, capacity / 4),
        std::min(tuning::minPlayQueueFrames, capacity / 2), capacity));
    run.next = m_box.beginPlayback(serial, queueFrames, run.frameDur, m_playQueue);
    return run;
}

bool VideoWorker::stillPlaying(const PlayRun &run) const
{
    return m_box.stillPlaying(run.serial, run.index, m_indexSlot);
}

void VideoWorker::finishPlayback(const PlayRun &run)
{
    // Wait out the last frame, then report the end once.
    while (stillPlaying(run) && (clockNow() < run.index->duration() || !m_playQueue.empty()))
        m_playQueue.waitForChange(tuning::endPoll);
    const std::optional<std::function<void()>> cb
        = m_box.endPlayback(run.serial, run.count, m_playQueue);
    if (cb && *cb)
        (*cb)();
}

void VideoWorker::skipToClock(PlayRun &run)
{
    // Decoding has fallen a start point behind the clock: go on from the
    // start point at the clock; the frames in between are dropped.
    const int64_t atClock = run.index->frameAt(clockNow());
    const int64_t restart = m_reader->startFor(atClock).anchor;
    if (restart > run.next + 1 && !m_cache.contains(run.next))
        run.next = restart;
}

bool VideoWorker::decodeAhead(PlayRun &run, int64_t from, int64_t upto, Pace pace)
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
    const auto t0 = SteadyClock::now();
    decodeRun({ until, until, until, std::max(upto, missing), std::max(missing, late) });
    notePace(run, SteadyClock::now() - t0, m_runPictures);
    m_box.countPlayPictures(m_runPictures);
    return true;
}

int64_t VideoWorker::leadOf(const PlayRun &run) const
{
    return playLead(run.next, m_cache.firstMissingFrom(run.next + 1, run.count), m_reader->last());
}

FramePtr VideoWorker::frameToPlay(PlayRun &run)
{
    m_cache.setFocus(m_playQueue.frontOr(run.next), 1, FrameCache::Keep::AheadOfFocus);
    if (FramePtr frame = m_cache.find(run.next))
        return frame;
    decodeAhead(run, run.next, run.next + tuning::playRefillFrames, Pace::UpToIt);
    return m_cache.find(run.next);
}

void VideoWorker::notePace(PlayRun &run, std::chrono::duration<double> took, int64_t pictures)
{
    // Time and pictures are averaged apart: frame threads hand out pictures
    // in bursts, a call that blocks giving several and the next ones none.
    const double w = tuning::decodePaceWeight;
    run.decodeSeconds += (took.count() - run.decodeSeconds) * w;
    run.decodePictures += (double(pictures) - run.decodePictures) * w;
}

bool VideoWorker::keepsUp(const PlayRun &run) const
{
    return run.decodePictures > 0 && run.decodeSeconds < run.decodePictures * run.frameDur;
}

bool VideoWorker::isLate(const PlayRun &run, const VideoFrame &frame) const
{
    // A late frame is dropped where the decoder keeps up with the clip.
    // Where it cannot (8K on few cores), every frame is late: each one
    // decoded is shown, at the decoder's pace (the presentation thread drops
    // one only when the next is due as well).
    return frame.time() + tuning::lateFrames * run.frameDur < clockNow() && run.next + 1 < run.count
        && keepsUp(run);
}

bool VideoWorker::waitForRoom(PlayRun &run)
{
    while (stillPlaying(run)) {
        if (m_playQueue.hasRoom())
            return true;
        if (leadOf(run) < run.aheadFrames
            && decodeAhead(run, run.next + 1, run.next + run.aheadFrames, Pace::OnePicture))
            continue;
        if (m_playQueue.hasRoomElseWait(std::chrono::duration<double>(tuning::maxPlaySleep)))
            return true;
    }
    return false;
}

void VideoWorker::playMain(uint64_t serial)
{
    PlayRun run = startPlayRun(serial);
    playFrames(run);
    m_playQueue.clear();
}

void VideoWorker::playFrames(PlayRun &run)
{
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
        if (!waitForRoom(run))
            return;
        m_playQueue.push(run.serial, std::move(frame));
        ++run.next;
    }
}

} // namespace media
