// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The request box: what the caller asked for last (a frame, or playback),
// the serial that names it, and the answer handed out for it. The caller's
// thread writes requests; the video and delivery threads answer them; the
// presentation thread hands out the frames of playback. It owns the engine's
// top lock and the wake-ups of the threads that wait for a request (video,
// delivery) and of callers that wait for an answer or for the engine to be
// idle. The index slot and the play queue change together with the box
// where a request depends on them: the box's methods that take them call
// them under its lock (the lock order is at the top of engine_impl.h).

#include "decode_run.h"
#include "engine_stats.h"
#include "frame_cache.h"
#include "index_slot.h"
#include "passed_frames.h"
#include "play_clock.h"
#include "play_queue.h"
#include "play_state.h"
#include "thread_annotations.h"
#include "video_frame.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace media {

using FrameCallback = std::function<void(const FramePtr &, uint64_t)>;

class RequestBox
{
public:
    // ---- Caller's thread.
    // A clip opened: frame 0 on screen, nothing asked, stopped.
    void open(FramePtr frame0);
    // The clip closes: every thread and waiter returns.
    void close();
    // After the threads ended: no clip; an answer still awaited is stale.
    void clear();
    bool isOpen() const;

    void setFrameCallback(FrameCallback cb);
    void setIndexCallback(std::function<void()> cb);
    void setEndCallback(std::function<void()> cb);

    // A request for frame n (clamped to the clip); ends playback.
    struct Asked
    {
        uint64_t serial = 0;
        int64_t target = 0;
        int direction = 1;
        bool endedPlaying = false;
    };
    Asked ask(int64_t n, const IndexSlot &slot, PlayQueue &queue);
    // Playback from the frame asked for last, by `clock`: its serial, and
    // the clip second it starts at (none when it played already).
    struct Started
    {
        uint64_t serial = 0;
        std::optional<double> from;
    };
    Started play(const IndexSlot &slot, PlayClock &clock);
    // Pauses (or stops, with dropSound) playback, keeping the frame on
    // screen; false when no clip is open.
    bool pause(bool dropSound, PlayQueue &queue);
    // Where the clip is: the clock while playing, else the frame asked for.
    double position(const IndexSlot &slot, const PlayClock &clock) const;
    // The frame playback is at (while playing), else the one asked for.
    int64_t positionFrame(double clockTime, const IndexSlot &slot) const;
    uint64_t serial() const;
    // A frame handed out with `serial` is still to be shown: the serial is the
    // newest, or the frame (number n) was passed on the way of the forward run
    // of requests that is still going, whose newer requests came before the
    // caller could show it.
    bool stillWanted(uint64_t serial, int64_t n) const;
    FramePtr current() const;
    PlayState state() const;
    EngineStats stats() const;
    // Waits until request `serial` is answered; its frame (nullptr when it
    // was answered without one, or a newer request came, or the time ran out).
    FramePtr waitAnswer(uint64_t serial, std::chrono::steady_clock::time_point deadline);
    // Waits until the video thread has done all it will for the last request.
    bool waitIdle(std::chrono::steady_clock::time_point deadline, const IndexSlot &slot);

    // ---- Index thread: publishes into the slot (false when closing).
    bool publish(IndexSlot &slot, IndexPtr provisional);
    // The exact index; the callback of its coming (nullopt when closing).
    std::optional<std::function<void()>> publishExact(
        IndexSlot &slot, IndexPtr index, std::string failure);

    // ---- Video thread.
    // What it works towards.
    Goal goal(const IndexSlot &slot) const;
    // Frames passed on the way to the target that were asked for before:
    // the first above frame n (-1: none).
    int64_t passedAfter(int64_t n) const;
    // Waits for the first index and takes it up; false when closing first.
    bool waitForFirstIndex(IndexSlot &slot);
    // Takes up a newly published index: the cache goes, the request is
    // answered again (same serial).
    enum class TakeUp { Closing, Same, Replaced };
    TakeUp takeUpIndex(IndexSlot &slot, FrameCache &cache);
    // Waits for a request newer than `served`, playback or a new index.
    void waitForNextRequest(uint64_t served, const IndexSlot &slot);
    // Answers the request without a frame: a waiter learns there is none.
    void answerWithoutFrame();

    // How a frame is handed out.
    enum class Answer {
        Decoded, // the video thread decoded it for the request
        Cached, // found in the cache (of `generation`)
        Played, // playback's frame, by the presentation thread
    };
    // The counters of the decoding run that made an answer.
    struct RunCounts
    {
        int64_t pictures = 0;
        int64_t redone = 0;
        int64_t redoneInAll = 0;
    };
    // Hands out `frame` as the answer to request `serial`, once, and calls
    // the frame callback with it; false when the answer is stale or given.
    bool deliver(const FramePtr &frame, uint64_t serial, Answer how, uint64_t generation,
        const RunCounts &counts, const IndexSlot &slot);
    // Shows a frame an earlier request of a forward run asked for.
    void deliverPassed(const FramePtr &frame, const IndexSlot &slot);

    // ---- Delivery thread: waits for a request newer than `seen` and looks
    // its frame up in `cache`; nullopt when closing.
    struct Lookup
    {
        uint64_t serial = 0;
        uint64_t generation = 0;
        FramePtr frame;
    };
    std::optional<Lookup> waitToLookUp(uint64_t seen, const IndexSlot &slot, FrameCache &cache);

    // ---- Playback (video and presentation threads).
    // Begins the queue of playback `serial` unless a pause or a request came
    // first; the frame to play first: the one asked for last, or the one
    // after it when it is already on screen.
    int64_t beginPlayback(uint64_t serial, size_t queueFrames, double frameDur, PlayQueue &queue);
    bool stillPlaying(uint64_t serial, const IndexPtr &index, const IndexSlot &slot) const;
    // Playback reached the last of `count` frames: stopped there; the end
    // callback (none when playback ended otherwise meanwhile).
    std::optional<std::function<void()>> endPlayback(
        uint64_t serial, int64_t count, PlayQueue &queue);
    void countPlayPictures(int64_t pictures);
    void countShown(bool shown);

private:
    void leavePlaying(PlayState next, PlayQueue &queue) REQUIRES(m_mutex);
    bool idleLocked(const IndexSlot &slot) const REQUIRES(m_mutex);
    // The frame callback to call with an answer (none when it is stale or given).
    std::optional<FrameCallback> handOut(const FramePtr &frame, uint64_t serial, Answer how,
        uint64_t generation, const RunCounts &counts, const IndexSlot &slot);
    // The callback and the serial a passed frame is shown with.
    std::optional<std::pair<FrameCallback, uint64_t>> handOutPassed(
        const FramePtr &frame, const IndexSlot &slot);
    double positionLocked(const IndexSlot &slot, const PlayClock &clock) const REQUIRES(m_mutex);

    // Held while the frame callback runs (video, delivery and presentation
    // threads), so that answers go out one at a time and in serial order.
    Mutex m_callbackMutex ACQUIRED_BEFORE(m_mutex);
    mutable Mutex m_mutex;
    // Each thread that sleeps on the box has a wake-up of its own.
    std::condition_variable m_videoWake; // a request, play state, index, closing
    std::condition_variable m_deliveryWake; // a request, the first index served, closing
    std::condition_variable m_answered; // waitAnswer(): a request answered
    std::condition_variable m_idle; // waitIdle()

    bool m_open GUARDED_BY(m_mutex) = false;
    bool m_quit GUARDED_BY(m_mutex) = false;
    int64_t m_target GUARDED_BY(m_mutex) = 0;
    uint64_t m_serial GUARDED_BY(m_mutex) = 0;
    bool m_delivered GUARDED_BY(m_mutex) = true;
    int m_direction GUARDED_BY(m_mutex) = 1;
    // The serial of the first request of the run of requests going on: one
    // forward run lasts while each request lies past the one before.
    uint64_t m_runSerial GUARDED_BY(m_mutex) = 0;
    // The target before the last request: how far that request moved.
    int64_t m_previousTarget GUARDED_BY(m_mutex) = 0;
    // Earlier targets of a forward run of requests, not yet shown, ascending. A
    // frame among them that the decoder passes on its way to m_target is shown,
    // so that the picture follows requests that come faster than frames decode
    // (timed stepping every millisecond) instead of every answer being overtaken.
    PassedFrames m_passedTargets GUARDED_BY(m_mutex);
    FramePtr m_current GUARDED_BY(m_mutex);
    // A frame passed on the way is shown only after m_current, unless a request
    // went below m_current since it was shown (a held ">" that starts again
    // from the first frame): the new way's pictures then come from where it is.
    bool m_currentBounds GUARDED_BY(m_mutex) = true;
    PlayState m_state GUARDED_BY(m_mutex) = PlayState::Stopped;
    EngineStats m_stats GUARDED_BY(m_mutex); // counted as frames are handed out
    // The video thread has done all it will until the next request.
    bool m_videoWaiting GUARDED_BY(m_mutex) = false;
    // The serial of the request it did all that for.
    uint64_t m_videoWaitingServed GUARDED_BY(m_mutex) = 0;
    FrameCallback m_frameCb GUARDED_BY(m_mutex);
    std::function<void()> m_indexCb GUARDED_BY(m_mutex);
    std::function<void()> m_endCb GUARDED_BY(m_mutex);
};

} // namespace media
