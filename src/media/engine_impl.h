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
//   presenter     presenter.h     presentation thread only         none (no state)
//   sound         sound.h         caller; its audio thread         its own
//   frame cache   frame_cache.h   all                              its own
//   video worker  video_worker.h  video thread only (with the      none (owned)
//                 video_reader.h  clip's reader)
//
// Lock order. A thread holds at most the locks of one line below, taken
// from left to right:
//   frame callback -> request box -> index slot
//   frame callback -> request box -> play queue -> play clock -> sound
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
#include "index_build.h"
#include "index_slot.h"
#include "memory_plan.h"
#include "play_clock.h"
#include "play_queue.h"
#include "presenter.h"
#include "request_box.h"
#include "sound.h"
#include "thread_annotations.h"
#include "video_reader.h"
#include "video_worker.h"

#include <chrono>
#include <thread>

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
    // Video thread: a video worker of the clip (video_worker.h).
    void videoMain();
    // Delivery thread: answers a request from the cache at once, even while
    // the video thread is busy decoding.
    void deliveryMain();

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
    // When open() started and when it returned with the first picture.
    SteadyClock::time_point m_openStarted, m_openReturned;

    Interrupter m_interrupter; // stops every FFmpeg call of the clip at close
    // The exact index being built: made by open(), waited for by the index
    // thread, told to stop and then dropped by close().
    std::unique_ptr<IndexBuild> m_indexBuild;
    FrameCache m_cache; // thread-safe on its own
    // The video worker's while the video thread runs (open() uses it before
    // the threads start, close() after they ended); stats() reads its
    // atomic count of pictures.
    std::unique_ptr<VideoReader> m_reader;

    // The parts. Each owns its lock and the wake-ups of the threads that
    // wait for its state; the lock order is at the top of this file.
    RequestBox m_box;
    IndexSlot m_indexSlot;
    Sound m_sound;
    PlayClock m_clock { m_sound };
    PlayQueue m_playQueue;

    // What the caller set (the settings and the file-changed callback) and
    // what stepping needs of the clip: the cache's budget follows from these.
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
