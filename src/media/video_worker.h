// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The video worker: the video thread's part. It answers requests by
// decoding, prefetches around them and decodes for playback, through the
// clip's video reader. Made on the video thread for one clip and used by it
// alone, so its own state (the reader's use, the counters of a run) has no
// lock; it reaches the shared parts only through their methods.

#include "decode_run.h"
#include "frame_cache.h"
#include "index_slot.h"
#include "play_clock.h"
#include "play_queue.h"
#include "request_box.h"
#include "stream_info.h"
#include "video_reader.h"

#include <chrono>
#include <cstdint>

namespace media {

// A decoded picture as the frame numbered n, timed by the reader's index
// (by `nominalFps` before it has one).
FramePtr makeVideoFrame(AvFramePtr frame, int64_t n, const VideoReader &reader, double nominalFps);

class VideoWorker
{
public:
    // The shared parts it works with.
    struct Parts
    {
        RequestBox &box;
        IndexSlot &indexSlot;
        FrameCache &cache;
        PlayQueue &playQueue;
        const PlayClock &clock;
    };
    // The clip: its reader, its file and its facts, all kept by the engine
    // until the video thread has ended.
    struct Clip
    {
        VideoReader &reader;
        const MovieFile &file;
        const StreamInfo &info;
        double nominalFps = 0;
    };
    VideoWorker(const Parts &parts, const Clip &clip);

    // The video thread's loop, until the clip closes.
    void run();

private:
    // What it works towards: the request box as it is now.
    Goal goal() const;
    // Where the clip is: the play clock while playing, else the frame asked for.
    double clockNow() const;
    // The first frame the answer to `g` decodes in full and keeps (below the
    // target when stepping back: the frames the next steps ask for).
    int64_t answerFrom(const Goal &g) const;
    // Hands out the answer to request `serial` (once), decoded by this thread.
    bool deliver(const FramePtr &frame, uint64_t serial);
    // The first earlier target of a forward run above frame n, still to be shown.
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

    // The steps of the loop.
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

    // Playback (playback.cpp).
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

    RequestBox &m_box;
    IndexSlot &m_indexSlot;
    FrameCache &m_cache;
    PlayQueue &m_playQueue;
    const PlayClock &m_clock;
    VideoReader *m_reader;
    const MovieFile *m_file;
    const StreamInfo &m_info;
    const double m_nominalFps;
    int64_t m_runPictures = 0; // pictures decoded by the current decodeRun()
    int64_t m_runRedone = 0; // times it went back to decode one frame at a time
};

} // namespace media
