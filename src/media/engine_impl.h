// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's inside: the threads (see engine.h for what each does) and
// the parts they share.
//
//   part          file            threads                          lock
//   request box   request_box.h   caller; video, delivery answer;  its own, the top
//                                 presentation hands out playback
//   index slot    index_slot.h    index fills; video takes up;     its own
//                                 any reads
//   play queue    play_queue.h    video fills; presentation shows  its own
//   play clock    play_clock.h    caller starts; any reads         its own
//   sound         sound.h         caller; its audio thread         its own
//   frame cache   frame_cache.h   all                              its own
//   video reader  video_reader.h  video thread only                none (owned)
//
// Lock order. A thread holds at most the locks of one line below, taken
// from left to right:
//   m_callbackMutex -> request box -> index slot
//   m_callbackMutex -> request box -> play queue -> play clock -> sound
//   request box -> frame cache;  m_budgetMutex -> frame cache
// The box calls the slot and the queue under its lock where a request
// changes with them: an index published or taken up clamps and reopens the
// request; a request or a pause ends playback and with it the queue's
// showing; an answer is refused for a replaced index. No part calls the box.

#include "decode_run.h"
#include "engine.h"
#include "engine_tuning.h"
#include "frame_cache.h"
#include "frame_index.h"
#include "index_slot.h"
#include "memory_plan.h"
#include "play_clock.h"
#include "play_queue.h"
#include "request_box.h"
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
    int64_t budgetLocked() const REQUIRES(m_budgetMutex);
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
    // Where the clip is: the play clock while playing, else the frame asked for.
    double clockNow() const;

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

    // What the video thread works towards: the request box as it is now.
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
    PassedFrame nextPassedAfter(int64_t n) const;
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
    // that answers go out one at a time and in serial order.
    Mutex m_callbackMutex;

    // The parts. Each owns its lock and the wake-ups of the threads that
    // wait for its state; the lock order is at the top of this file.
    RequestBox m_box;
    IndexSlot m_indexSlot;
    Sound m_sound;
    PlayClock m_clock { m_sound };
    PlayQueue m_playQueue;

    // The cache's budget: the settings and what stepping needs of the clip.
    mutable Mutex m_budgetMutex;
    EngineSettings m_settings GUARDED_BY(m_budgetMutex);
    // Taken by open() with the settings: each opened file calls its own copy.
    std::function<void()> m_fileChangedCb GUARDED_BY(m_budgetMutex);
    CacheNeed m_cacheNeed GUARDED_BY(m_budgetMutex); // the longest GOP once indexed
    bool m_indexBuilt GUARDED_BY(m_budgetMutex) = false; // its decoding pass holds no pictures

    std::thread m_indexThread;
    std::thread m_videoThread;
    std::thread m_deliveryThread;
    std::thread m_presentThread;
};

} // namespace media
