// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's inside: shared state of the caller's thread, the index
// thread, the video thread, the delivery thread, the presentation thread and
// the audio thread (see
// engine.h for what each does).

#include "decode_run.h"
#include "engine.h"
#include "engine_tuning.h"
#include "frame_cache.h"
#include "frame_index.h"
#include "index_slot.h"
#include "memory_plan.h"
#include "play_clock.h"
#include "play_queue.h"
#include "sound.h"
#include "thread_annotations.h"
#include "video_reader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace media {

using SteadyClock = std::chrono::steady_clock;

class Engine::Impl
{
public:
    Impl() = default;
    ~Impl() { close(); }

    void open(const std::string &path);
    void close();
    // The budget of decoded pictures for the open clip: by picture size,
    // and no more than stepping needs (less once the index no longer decodes).
    int64_t budgetLocked(bool indexExact) const REQUIRES(m_mutex);
    // The steps of open(), on the caller's thread before the engine's
    // threads start: the reader, the stream's facts and its first frame.
    AvFramePtr openVideo(const std::string &path, CacheNeed &need);
    StreamInfo describe(AVFormatContext &fmt, const AVStream &st) const;
    void noteTiming(const AVFrame &first, const AVFormatContext &fmt, const AVStream &st);
    // The shared state of a clip just opened.
    void resetShared(const FramePtr &frame0, const CacheNeed &need);

    // Caller's thread.
    uint64_t request(int64_t n);
    uint64_t play();
    void pause(bool dropSound);
    double clockNow() const EXCLUDES(m_mutex);
    double clockLocked() const REQUIRES(m_mutex);
    bool idleLocked() const REQUIRES(m_mutex); // for waitIdle()
    int64_t estimatedCount() const;
    // Seconds of frame n by the newest index (by the nominal rate before the first).
    double timeOfFrame(int64_t n) const;

    // Index thread.
    void indexMain();
    IndexPtr singleFrameIndex() const; // the index of a file that cannot be indexed
    // Video thread (video_worker.cpp).
    void videoMain();
    // Delivery thread: answers a request from the cache at once, even while
    // the video thread is busy decoding (video_worker.cpp).
    void deliveryMain();
    // Presentation thread: shows the frames playback has queued, each when
    // the clock reaches its time (playback.cpp).
    void presentMain();

    // What the video thread works towards; a copy taken under m_mutex.
    Goal goal() const;
    // The first frame the answer to `g` decodes in full and keeps (below the
    // target when stepping back: the frames the next steps ask for).
    int64_t answerFrom(const Goal &g) const;
    // Hands out the answer to request `serial` (once), or a frame of playback.
    // `generation`: the cache generation the frame was found in (the delivery
    // thread), or noGeneration (the video thread, whose frames are always current).
    static constexpr uint64_t noGeneration = ~uint64_t(0);
    // True when it was handed out.
    bool deliver(const FramePtr &frame, uint64_t serial, bool playback = false,
        uint64_t generation = noGeneration);
    // Shows a frame that an earlier request of a forward run asked for (video thread).
    void deliverPassed(const FramePtr &frame);
    // The first earlier target of a forward run above frame n, still to be
    // shown (video thread).
    PassedFrame nextPassedAfter(int64_t n) const EXCLUDES(m_mutex);
    FramePtr makeShared(AvFramePtr frame, int64_t n);
    // Decodes from the reader's position (seeking first when that is cheaper)
    // up to frame range.end, caching the frames of the range's keep; answers
    // the newest request as soon as its frame is there. Frames below
    // range.skipBefore that nothing refers to are not decoded.
    void decodeRun(DecodeRange range);
    // The steps of a run.
    StartPoint earlierStart(int64_t needFrom, const StartPoint &tried) const;
    void widenKeep(DecodeRange &range, const Goal &g) const; // for a newer request
    FramePtr keepDecoded(AvFramePtr raw, int64_t n, const DecodeRange &range, const Goal &g);
    // Answers the open request with frame n (or a frame on its way, or from
    // the cache); the request box as it is after.
    Goal handOut(const FramePtr &frame, int64_t n, const Goal &g);
    // On past the run's stretch, up to frame `to`.
    void followRequest(DecodeRange &range, const Goal &g, int64_t to);
    bool serveFromCache(); // delivers the pending request if cached
    bool prefetchStep(); // one stretch of prefetch; false when nothing is to do

    // The steps of the video thread's loop (video_worker.cpp).
    bool waitForFirstIndex(); // false when closing first
    // Takes up a newly published index; false when closing.
    bool switchToNewIndex();
    void answerRequest(const Goal &g); // from the cache, else by decoding
    void fallBackToNearest(const Goal &g);
    void answerWithoutFrame();
    // Stretches of prefetch done for the request with `serial`.
    struct PrefetchBudget
    {
        uint64_t serial = 0;
        int runs = 0;
    };
    bool prefetchFor(const Goal &g, PrefetchBudget &budget); // false: nothing more to do
    void waitForNextRequest(const Goal &g);

    // Playback (playback.cpp), on the video thread.
    struct PlayRun
    {
        uint64_t serial = 0;
        IndexPtr index;
        int64_t count = 0;
        double frameDur = 0; // average, seconds
        int64_t next = 0; // the frame to show next
        int64_t aheadFrames = 0; // decoded ahead of it, at most
        // The decoder's pace while playing: moving averages of the time a
        // decode call took and of the pictures it gave.
        double decodeSeconds = 0;
        double decodePictures = 0;
    };
    void playMain(uint64_t serial);
    void playFrames(PlayRun &run); // decodes and queues frames in order until playback ends
    PlayRun startPlayRun(uint64_t serial);
    bool stillPlaying(const PlayRun &run) const;
    void finishPlayback(const PlayRun &run); // waits out the last frame, reports the end
    void skipToClock(PlayRun &run);
    // Decodes towards the first missing frame in [from, upto], keeping what
    // follows: up to it, or only the reader's next picture on the way.
    enum class Pace { UpToIt, OnePicture };
    bool decodeAhead(PlayRun &run, int64_t from, int64_t upto, Pace pace); // false: nothing missing
    int64_t leadOf(const PlayRun &run) const; // frames ready after the one due
    FramePtr frameToPlay(PlayRun &run); // nullptr: decoding cannot give it
    void notePace(PlayRun &run, std::chrono::duration<double> took, int64_t pictures);
    bool keepsUp(const PlayRun &run) const; // the decoder is faster than the clip
    bool isLate(const PlayRun &run, const VideoFrame &frame) const;
    // Waits for room in the queue of frames to show, decoding ahead
    // meanwhile; false when playback ended.
    bool waitForRoom(PlayRun &run);
    // The presentation thread's step: hands out a frame taken from the queue.
    void showPlayed(uint64_t serial, const FramePtr &frame);
    // Playback leaves the playing state: its queue shows no more.
    void leavePlaying(PlayState next) REQUIRES(m_mutex);

    // Set in open() before the threads start, constant until close() has
    // joined them: written on the caller's thread only while no engine
    // thread runs.
    std::string m_path;
    MovieFilePtr m_file; // every reader of the session reads this one open file
    StreamInfo m_info;
    double m_videoStart = 0; // seconds of the first frame's timestamp in the file
    double m_estDuration = 0;
    double m_estFps = tuning::fallbackFps;
    AVRational m_timeBase { 1, 1 }; // of the video stream
    DecodePlan m_plan; // thread counts and the pictures the decoders hold
    int m_audioStream = -1;

    Interrupter m_interrupter; // stops every FFmpeg call of the clip at close
    FrameCache m_cache; // thread-safe on its own
    // Video thread only (open() uses it before the threads start, close()
    // after they ended).
    std::unique_ptr<VideoReader> m_reader;
    int64_t m_runPictures = 0; // video thread: pictures decoded by the current decodeRun()
    int64_t m_runRedone = 0; // video thread: times it went back to decode one frame at a time

    // Held while the frame callback runs (video and delivery threads), so
    // that answers go out one at a time and in serial order. Taken before m_mutex.
    Mutex m_callbackMutex ACQUIRED_BEFORE(m_mutex);

    // Guards the shared state below. Each thread that sleeps has a wake-up of
    // its own, signalled by whoever changes what it waits for.
    mutable Mutex m_mutex;
    std::condition_variable
        m_videoWake; // a new request, play state, index, room in the play queue, shutdown
    std::condition_variable m_deliveryWake; // a new request, the first serving index, shutdown
    std::condition_variable m_frameCv; // waitFrame(): a request answered
    std::condition_variable m_idleCv; // waitIdle()

    // The clip.
    bool m_open GUARDED_BY(m_mutex) = false;
    bool m_quit GUARDED_BY(m_mutex) = false;
    EngineSettings m_settings GUARDED_BY(m_mutex);

    // Filled by the index thread, taken up by the video thread. Published
    // and taken up under m_mutex, so that the request box changes with it.
    IndexSlot m_indexSlot;
    // What the cache holds for stepping (the longest GOP once indexed).
    CacheNeed m_cacheNeed GUARDED_BY(m_mutex);

    // The request box: what the caller asked for and the answer handed out.
    int64_t m_target GUARDED_BY(m_mutex) = 0;
    uint64_t m_serial GUARDED_BY(m_mutex) = 0;
    bool m_delivered GUARDED_BY(m_mutex) = true;
    int m_direction GUARDED_BY(m_mutex) = 1;
    // Earlier targets of a forward run of requests, not yet shown, ascending. A
    // frame among them that the decoder passes on its way to m_target is shown,
    // so that the picture follows requests that come faster than frames decode
    // (timed stepping every millisecond) instead of every answer being overtaken.
    std::vector<int64_t> m_passedTargets GUARDED_BY(m_mutex);
    FramePtr m_current GUARDED_BY(m_mutex);
    EngineStats m_stats GUARDED_BY(m_mutex); // counted in deliver()
    // The video thread has done all it will until the next request.
    bool m_videoWaiting GUARDED_BY(m_mutex) = false;
    // The serial of the request it did all that for.
    uint64_t m_videoWaitingServed GUARDED_BY(m_mutex) = 0;
    std::function<void(const FramePtr &, uint64_t)> m_frameCb GUARDED_BY(m_mutex);
    std::function<void()> m_indexCb GUARDED_BY(m_mutex);

    PlayState m_state GUARDED_BY(m_mutex) = PlayState::Stopped;
    std::function<void()> m_endCb GUARDED_BY(m_mutex);

    // The sound and its clock: a part with a lock of its own, taken after
    // m_mutex where both are held (the play clock reads it).
    Sound m_sound;
    // Where playback is: started under m_mutex with the play state.
    PlayClock m_clock { m_sound };
    // Frames playback decoded for the presentation thread to show, in
    // order: begun and stopped under m_mutex with the play state.
    PlayQueue m_playQueue;

    std::thread m_indexThread;
    std::thread m_videoThread;
    std::thread m_deliveryThread;
    std::thread m_presentThread;
};

} // namespace media
