// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine's tuning numbers, each in one place with the reason for it.
// Sizes are in frames unless the name says otherwise; times in seconds.

#include <chrono>
#include <cstdint>

namespace media::tuning {

// ---- Stream facts ----------------------------------------------------------

// Frame rate assumed where the stream states none (the common PAL rate).
constexpr int fallbackFps = 25;
// A time typed or computed a little short of a frame's own time still means
// that frame: the rounding of seconds never moves a position to the frame before.
constexpr double frameTimeTolerance = 1e-6;

// ---- Decoding --------------------------------------------------------------

// Frame threads per CPU the process may run on, by default. Measured on two
// CPUs with 1080p30 H.264 (GOP 250, 3 B-frames): 2 threads dropped 7-10 of
// 120 frames in 4 s of play, 4 threads 4-5, 12 threads 3-4 but opened in
// 196 ms instead of 90; a frame thread waiting on its references leaves its
// CPU to another.
constexpr int decodeThreadsPerCpu = 2;
// More frame threads add delay and pictures held, and gain nothing.
constexpr int maxDecodeThreads = 12;
// Frame threads pay off only where a picture takes long to decode: below
// this size the default count shrinks with the picture's area, to no fewer
// than minSmallPictureThreads. Each thread delays the decoder's output by a
// frame and a jump waits for them. Measured on five CPUs with 720x576
// MPEG-2 (GOP 12): 10 threads decoded 750 frames/s and jumped in 14.7 ms
// (median), 2 threads 1,440 frames/s and 6.2 ms.
constexpr double fullThreadsPixels = 1920.0 * 1080.0;
constexpr int minSmallPictureThreads = 2;

// Frame threads of the index's decoding pass: half the engine's, leaving the
// rest to the frames the user asks for, but at least two, since the exact
// frame count is what the user waits for (one where the settings ask for
// one decoding thread, see planDecoding).
constexpr int indexDecodeThreads(int threads)
{
    return threads / 2 > 2 ? threads / 2 : 2;
}

// ---- Memory ----------------------------------------------------------------

// The picture size (1920x1080) up to which the cache budget is
// EngineSettings::cacheBytes; larger pictures get more in proportion.
constexpr double budgetReferencePixels = 1920.0 * 1080.0;
// The picture size (3840x2160) up to which the budget's ceiling is
// EngineSettings::maxCacheBytes; past it the ceiling grows with the
// picture's width (the square root of its area): twice at 7680x4320, where
// the decoders' threads then keep their pictures and the cache still holds
// a second of frames. Measured at 8K on five cores, a ceiling growing with
// the area (6 GiB) played and jumped no better than 3 GiB (31-77 frames
// shown of 125 against 48-58, jumps 2.1-2.7 s against 1.4-2.0 s): a cache
// that keeps growing makes every new picture a fresh allocation.
constexpr double ceilingReferencePixels = 3840.0 * 2160.0;
// The budget never takes more than 1/budgetMemoryShare of the physical
// memory (unless maxCacheBytes itself is more): a machine of 8 GiB keeps
// three quarters of its memory for the rest of the desktop.
constexpr int64_t budgetMemoryShare = 4;
// Frames the decoder holds besides its frame threads' own: references of the
// longest H.264/HEVC reference list plus the frame being output.
constexpr int64_t decoderHeldFrames = 6;
// What a frame thread costs, in pictures: the picture it decodes, the one it
// has finished and not yet handed on (counted at 8K, 4K and 1080p: two
// pictures a thread), and its own tables of motion vectors and macroblock
// types, which FFmpeg's buffer pools keep for every picture in flight and
// which come to about one more 4:2:0 picture a thread (peak memory at 8K
// rose by three pictures for each thread).
constexpr int64_t picturesPerFrameThread = 3;
// Where one thread fits, the decoders take at most this share (in tenths)
// of the budget: the rest is the cache, which playback needs for the frames
// it decodes ahead and stepping for the frames around the one shown. At
// 7680x4320 in 3 GiB it leaves ten frame threads (the decoder's pace on five
// cores is the same from six threads up) and 28 frames of cache.
constexpr int64_t decoderShareTenths = 6;
// The decoders' own pictures may go beyond the cache budget by this much
// (small pictures with a tiny budget); past it fewer frame threads are used,
// and a clip whose pictures do not fit even with one is refused.
constexpr int64_t decoderMarginBytes = int64_t(64) << 20;
// Allocations from this size up (glibc's largest threshold: an 8K luma
// plane and larger) are mapped on their own and unmapped when freed; smaller
// ones come from the heap, which keeps up to heapTrimBytes freed at its top
// before giving memory back (engine.cpp). Ten random jumps on two cores,
// each jump with the prefetch after it: at 4K 16.9 k page faults and 102 ms
// of system CPU a jump with allocations from 1 MiB mapped, 358 and 33 ms
// with these, peak RSS 1,540 against 1,579 MiB (budget 1,536); at 1080p
// 1,777 and 88 ms against 94 and 38 ms, 552 against 556 MiB.
constexpr int mappedAllocationBytes = 32 << 20;
constexpr int heapTrimBytes = 128 << 20;
// The cache never gives up the frame shown and the frame asked for.
constexpr int64_t minCacheFrames = 2;
// The budget is no more than what stepping and playback need cached
// (memory_plan.h, cacheFramesNeeded) with the decoders' own pictures: the
// longest GOP is assumed this long (x264's default keyframe interval, the
// longest of the common encoders' defaults) until the index knows the
// clip's. At 640x360 (GOP 250) that is 298 frames, about 100 MiB instead of
// 512; pictures of 1080p and above need more than the budget by size holds.
constexpr int64_t assumedGopFrames = 250;

// ---- The window around the target (frame_window.h) -------------------------

// Below this many frames of cache capacity the window is sized as if there
// were this many: a tiny budget still keeps a few neighbours.
constexpr int64_t minWindowCapacity = 8;
// Stepping backwards: the share of the capacity prefetched behind the target,
// and the share kept ahead of it (the frames just stepped through).
constexpr int64_t behindShareTenths = 6;
constexpr int64_t keptAheadWhenBackTenths = 3;
// Stepping forwards: the share prefetched ahead, at most aheadMaxFrames (more
// costs decoding time that a jump may throw away), and the share kept behind.
constexpr int64_t aheadShareTenths = 3;
constexpr int64_t aheadMaxFrames = 48;
constexpr int64_t keptBehindWhenForwardTenths = 5;
// Decoding on from the reader's position beats a seek while the start point
// of the target lies no more than this many frames past that position.
constexpr int64_t forwardReachFrames = 8;
// After a jump, once the frames ahead are in, the rest of the target's GOP
// behind it is decoded too, while fewer than this many frames behind the
// target are cached (none right after a jump; stepping forward leaves more).
constexpr int64_t jumpFillBelow = 8;
// While stepping backwards the whole stretch behind is decoded anew in
// pieces, nearest GOP first (frame_window.cpp, stretchBehind): this share of
// the capacity is filled before the target; the rest keeps frames just passed.
constexpr int64_t backFillPercent = 90;
// The stretch filled is at most this many frames of 1080p below the frames
// cached, fewer of larger pictures in proportion to their area: at 4K a fill
// of 99 frames on two cores took over two seconds, all of which the user
// holding "<" waited.
constexpr int64_t backFillMaxFrames = 240;
// A refill backwards starts once this share of that stretch is missing (and
// at least backMinRefill frames). Every refill decodes its GOP again from the
// start up to the stretch (only the frames others refer to, before it), so a
// refill must be large to be worth that, while what is left must last until
// it is done: deep in a 250-frame GOP at 1080p a refill of 50 frames takes
// about 1.5 s on two cores, in which a user holding "<" passes 45 frames.
constexpr int64_t backRefillPercent = 40;
constexpr int64_t backMinRefill = 4;
// A fill behind (after a jump or stepping back) whose lowest frame would
// leave no more than this many frames of its GOP below it takes them too:
// on their own they would cost a seek and a decode of the GOP's start again
// (at 4K on two cores 130 ms for four frames, just before the GOP behind was
// due). The cache's trimming makes room for them among the frames passed.
constexpr int64_t shortGopRest = 8;
// A step back to a frame that is not cached decodes its GOP up to it; the
// frames up to this many below it are kept on the way (unless the capacity
// behind is smaller). The steps made while that decode runs need them: deep
// in a 250-frame GOP at 1080p on two cores it takes about a second, 30 steps
// of a held key; the extra frames cost about a third of that. Pictures
// larger than budgetReferencePixels keep fewer in proportion to their area
// (a 4K picture costs four times as much to decode): at 8K on two cores 48
// frames took over two seconds more than the frame asked for, for a jump
// backwards as much as for a step. At least backAnswerMinFrames.
constexpr int64_t backAnswerFrames = 48;
constexpr int64_t backAnswerMinFrames = 4;
// The cache when full drops the frame farthest from the focus. Stepping
// forwards, frames before the focus are kept up to this many times as far as
// those after it (a refill forwards is cheap); stepping backwards, frames
// after the focus (already passed) are kept only up to 1/keptPassedWhenBack
// of the distance kept before it, the frames that cost a GOP's decode.
constexpr int64_t keptBehindWhenForward = 2;
constexpr int64_t keptPassedWhenBack = 8;
// Stretches of prefetch per request: bounded so that a broken file whose
// frames never arrive cannot keep the video thread spinning.
constexpr int prefetchRunsPerRequest = 4;

// ---- Requests --------------------------------------------------------------

// Earlier targets of a forward run of requests remembered as frames to show
// on the way, as stretches of equal steps (passed_frames.h): a held step of
// any size is one stretch. Past this many stretches (steps of changing size)
// every second one is let go, so that they still cover the whole way: a
// decoder that has fallen far behind always finds the next frame to show near
// it. (Letting the oldest go left a decoder more than this behind chasing
// frames it could not show: gaps of up to 3.3 s holding ">" at 1 ms on 1080p,
// GOP 250. Letting every second frame go, while frames were kept one by one,
// decoded two frames for every one shown once the user was 512 ahead.)
constexpr size_t maxPassedStretches = 512;
// A seek that lands past its start point is retried from the start point
// before, at most this many times.
constexpr int seekRetries = 3;
// When decoding cannot give a frame, the nearest earlier cached frame is
// shown; looked for this many frames back at most.
constexpr int64_t nearestFrameSearch = 1000;

// ---- Playback --------------------------------------------------------------

// A frame later than this many frame durations behind the clock is dropped,
// never shown late.
constexpr double lateFrames = 1.5;
// Weight of the newest decode call in the moving averages of the decoder's
// pace while playing (about the last ten calls count).
constexpr double decodePaceWeight = 0.1;
// Frames decoded ahead of the one due, while waiting for it: at most this
// many, and at most this share of the cache's capacity.
constexpr int64_t playAheadFrames = 12;
constexpr int64_t playAheadShareTenths = 5;
// Frames queued for the presentation thread: this long at the clip's rate
// (at least minPlayQueueFrames, at most a quarter of the cache's capacity, so
// that they stay cached with the frames decoded ahead of them). A decode
// call of a frame-threaded decoder blocks until its oldest picture is done:
// measured up to 53 ms with 1080p on two CPUs, more with a 4K I-frame; the
// queue lets frames fall due meanwhile. Each frame queued is a picture held.
constexpr double playQueueSeconds = 0.2;
constexpr int64_t minPlayQueueFrames = 2;
// Frames decoded at once when the one due is missing.
constexpr int64_t playRefillFrames = 4;
// The longest sleep of the playback loop: how soon it notices a pause.
constexpr double maxPlaySleep = 0.005;
// Poll of the end of the clip: waiting out the last frame.
constexpr auto endPoll = std::chrono::milliseconds(5);

// ---- Sound -----------------------------------------------------------------

// How long the audio thread waits when the output's buffer is full.
constexpr auto audioFullWait = std::chrono::milliseconds(5);
// The longest silence put before sound that starts after the play position.
constexpr double maxLeadingSilence = 10.0;
// Sound that starts less than this after the play position needs no silence.
constexpr double leadingSilenceTolerance = 0.001;

// ---- Opening ---------------------------------------------------------------

// How much opening reads. A file that gives nothing to show is refused once
// it has read this much, the same way on any machine under any load; the
// deadline below is only the last guard.
// Packet data the stream probe looks at (FFmpeg's probesize).
constexpr int64_t probeBytes = int64_t(8) << 20;
// Time the stream probe looks at (FFmpeg's analyzeduration), in microseconds.
constexpr int64_t probeMicroseconds = int64_t(5) * 1000000;
// Reading the header: an MP4's sample tables for a long recording run to
// tens of megabytes.
constexpr int64_t headerReadBytes = int64_t(64) << 20;
// Reading while probing the streams: the probe's packets, resynchronising,
// and the look at the end of the file for its length.
constexpr int64_t probeReadBytes = int64_t(16) << 20;
// The index pass keeps the first video packets, up to this much data, for
// the decoding check of the head of a program stream, transport stream or
// AVI file, which then neither opens nor probes the file again (on 2 cores
// that took 8 ms of a 20 s 1080p program stream's index and 15-85 ms of
// 60-minute ones). A check that needs more reads the rest with a fresh
// demuxer. Every packet kept is fresh memory, its pages faulted in: 4 MiB
// hold 64 packets of 1080p MPEG-2 at 15 Mbit/s, whose check settles after
// about 20, and 1,200 of 640x360 H.264 at 0.8 Mbit/s.
constexpr int64_t keptHeadBytes = int64_t(4) << 20;
// Reading without meeting a video packet before the first frame is out.
constexpr int64_t firstFrameReadBytes = int64_t(32) << 20;
// open() gives up on a file that takes longer than this to probe and decode
// its first frame.
constexpr auto openDeadline = std::chrono::seconds(10);

} // namespace media::tuning
