// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_worker.h"

#include "engine_tuning.h"
#include "frame_window.h"

#include <algorithm>
#include <limits>

namespace media {

// The video thread: answers requests, prefetches around them and hands
// playback over to playMain() (playback.cpp).

FramePtr makeVideoFrame(AvFramePtr frame, int64_t n, const VideoReader &reader, double nominalFps)
{
    // Numbered by the reader's index (the video thread's own copy).
    const IndexPtr &index = reader.index();
    const double t = index ? index->timeOf(n) : n / nominalFps;
    return std::make_shared<const VideoFrame>(frame.release(), n, t);
}

VideoWorker::VideoWorker(const Parts &parts, const Clip &clip)
    : m_box(parts.box)
    , m_indexSlot(parts.indexSlot)
    , m_cache(parts.cache)
    , m_playQueue(parts.playQueue)
    , m_clock(parts.clock)
    , m_reader(&clip.reader)
    , m_file(&clip.file)
    , m_info(clip.info)
    , m_nominalFps(clip.nominalFps)
{
}

FramePtr VideoWorker::makeShared(AvFramePtr frame, int64_t n)
{
    return makeVideoFrame(std::move(frame), n, *m_reader, m_nominalFps);
}

double VideoWorker::clockNow() const
{
    return m_box.position(m_indexSlot, m_clock);
}

Goal VideoWorker::goal() const
{
    return m_box.goal(m_indexSlot);
}

int64_t VideoWorker::answerFrom(const Goal &g) const
{
    if (g.direction > 0)
        return g.target;
    const FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    const int64_t lead = backAnswerLead(int64_t(m_info.width) * m_info.height);
    return backAnswerFrom(g.target, m_reader->startFor(g.target).anchor, w,
        leadForRequestBack(g.target, g.previousTarget, lead));
}

bool VideoWorker::deliver(const FramePtr &frame, uint64_t serial)
{
    const RequestBox::RunCounts counts { m_runPictures, m_runRedone,
        m_reader->runsRedoneExactly() };
    return m_box.deliver(frame, serial, RequestBox::Answer::Decoded, 0, counts, m_indexSlot);
}

PassedFrame VideoWorker::nextPassedAfter(int64_t n) const
{
    PassedFrame passed;
    passed.frame = m_box.passedAfter(n);
    if (passed.frame >= 0)
        passed.anchor = m_reader->startFor(passed.frame).anchor;
    return passed;
}

bool VideoWorker::serveFromCache()
{
    Goal g = goal();
    if (g.delivered || g.playing)
        return false;
    FramePtr f = m_cache.find(g.target);
    if (!f)
        return false;
    m_box.deliver(f, g.serial, RequestBox::Answer::Cached, g.generation, {}, m_indexSlot);
    return true;
}

void VideoWorker::decodeRun(DecodeRange range)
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

StartPoint VideoWorker::earlierStart(int64_t needFrom, const StartPoint &tried) const
{
    StartPoint earlier = m_reader->startFor(needFrom);
    if (earlier.anchor >= tried.anchor)
        earlier = m_reader->startFor(tried.anchor - 1);
    return earlier;
}

void VideoWorker::widenKeep(DecodeRange &range, const Goal &g) const
{
    // A newer request came during the run: what it will want is kept too.
    const FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    range.keepFrom = std::min(range.keepFrom, w.keepFrom);
    range.keepTo = std::max(range.keepTo, w.keepTo);
}

FramePtr VideoWorker::keepDecoded(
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

Goal VideoWorker::handOut(const FramePtr &frame, int64_t n, const Goal &g)
{
    if (g.delivered || g.playing)
        return g;
    if (n == g.target && frame) {
        deliver(frame, g.serial);
    } else {
        if (frame && n < g.target)
            m_box.deliverPassed(frame, m_indexSlot);
        serveFromCache();
    }
    return goal();
}

void VideoWorker::followRequest(DecodeRange &range, const Goal &g, int64_t to)
{
    const bool jumped
        = isJump(g.target, g.previousTarget, backAnswerLead(int64_t(m_info.width) * m_info.height));
    if (leaveOutForRequest(to > range.end, jumped))
        m_reader->skipMoreBefore(std::min(g.firstWanted, answerFrom(g)));
    range.end = std::max(range.end, to);
}

bool VideoWorker::prefetchStep()
{
    IndexPtr index = m_reader->index();
    Goal g = goal();
    if (prefetchWaitsForIndex(g, index->provisional()))
        return false;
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

bool VideoWorker::waitForFirstIndex()
{
    if (!m_box.waitForFirstIndex(m_indexSlot))
        return false;
    m_reader->setIndex(m_indexSlot.serving());
    return true;
}

bool VideoWorker::switchToNewIndex()
{
    switch (m_box.takeUpIndex(m_indexSlot, m_cache)) {
    case RequestBox::TakeUp::Closing:
        return false;
    case RequestBox::TakeUp::Same:
        return true;
    case RequestBox::TakeUp::Replaced:
        m_reader->setIndex(m_indexSlot.serving());
        return true;
    }
    return true;
}

void VideoWorker::answerRequest(const Goal &g)
{
    if (serveFromCache())
        return;
    FrameWindow w = windowFor(g.target, g.direction, m_cache.capacityFrames());
    // A jump decodes only what its frame needs; prefetch fills in around it.
    // Stepping back, the decode passes the frames the next steps ask for on
    // its way: they are kept, or every step would decode its GOP again.
    // Frames passed on the way to it are decoded to be shown as well.
    const int64_t from = answerFrom(g);
    decodeRun(
        { from, g.target, std::min(from, w.keepFrom), w.keepTo, std::min(from, g.firstWanted) });
    Goal after = goal();
    if (after.serial == g.serial && !after.delivered)
        fallBackToNearest(g);
}

void VideoWorker::fallBackToNearest(const Goal &g)
{
    if (m_file->shrunk()) {
        // The file was cut while open: a frame past the cut is gone, and no
        // other frame's picture stands in for it.
        m_box.answerWithoutFrame();
        return;
    }
    // Decoding could not give this frame (a broken file): show the nearest
    // earlier picture under this frame's number rather than wait forever.
    FramePtr nearest;
    for (int64_t n = g.target; n >= 0 && !nearest && g.target - n < tuning::nearestFrameSearch; --n)
        nearest = m_cache.find(n);
    if (!nearest)
        nearest = m_box.current();
    if (!nearest) {
        m_box.answerWithoutFrame();
        return;
    }
    AvFramePtr picture = makeFrame();
    if (av_frame_ref(picture.get(), nearest->avFrame()) >= 0)
        deliver(makeShared(std::move(picture), g.target), g.serial);
    else
        deliver(nearest, g.serial);
}

bool VideoWorker::prefetchFor(const Goal &g, PrefetchBudget &budget)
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

void VideoWorker::waitForNextRequest(const Goal &g)
{
    m_box.waitForNextRequest(g.serial, m_indexSlot);
}

void VideoWorker::run()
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
