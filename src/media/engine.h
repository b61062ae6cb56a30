// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The media engine: opens one movie file, numbers its frames exactly, decodes
// any frame on request without blocking the caller, caches decoded frames,
// prefetches backwards, and drives playback against a clock.
//
// FFmpeg and the C++ standard library only; no Qt. The player layer turns the
// callbacks below into queued calls on its UI thread.
//
// Threads
// - The caller's thread (the UI thread of the player layer): every public
//   member of Engine. None of them waits for decoding or for I/O, except
//   open() (bounded: probing the head of the file and decoding its first
//   frame, a few seconds at worst on a hostile file) and the wait*() helpers,
//   which exist for tools and tests and must not be called from a UI thread.
// - The index thread: scans the packets of the file and publishes the
//   exact frame index, then calls the index callback. For containers whose
//   packet timestamps cannot give presentation order by themselves (program
//   and transport streams, AVI), it first publishes a provisional index from
//   the timestamps, used until the exact one replaces it.
// - The video thread: serves frame requests (newest wins), fills the cache,
//   prefetches the stretch before the current frame when stepping backwards
//   and the frames ahead when stepping forwards or playing; it calls the
//   frame callback and the end-of-clip callback.
// - The delivery thread: answers a request whose frame is already cached at
//   once, even while the video thread is decoding; it calls the frame callback.
// - The presentation thread: while playing, shows the frames the video thread
//   decoded, each when the clock reaches its time; it calls the frame callback.
// - The audio thread: while playing a clip with sound, decodes and resamples
//   audio and writes it to the AudioOutput.
// Callbacks run on engine threads; they must return quickly, must not touch
// UI objects directly, and may call the non-blocking members of Engine (never
// open(), close(), the wait*() helpers or the destructor).

// Frame numbers
// - Frame n is the n-th frame slot of the container in presentation order
//   (edit lists applied, frames marked for discarding left out); its time is
//   its timestamp minus that of frame 0. In a clean file that is the
//   sequence a sequential decode presents.
// - Damage never shifts the numbers. A slot whose packet is damaged or does
//   not decode keeps its number and time and shows the last clean picture
//   before it; so do the frames after it up to the next clean start point
//   (they are decoded from damaged references) and the B-frames just before
//   it (they may refer to it); a damaged picture no other picture refers to
//   (a B-frame of the older codecs, an H.264 or HEVC picture marked so)
//   spoils only its own slot. Where no clean picture comes before a damaged
//   slot (the clip's first keyframe is damaged), it shows the decoder's own
//   picture, decoded one frame at a time on one thread; a slot that gives no
//   picture before any picture has come shows the first picture after it.
//   So every slot has a picture; a request that still finds none is
//   answered at once without one, never left waiting. A picture the decoder flags as damaged or
//   concealed counts as damaged: where a clean picture came before it, its
//   concealment is never shown, because with frame threads it differs from
//   one decoding to the next. So does a picture the decoder left partly
//   undecoded without a word (HEVC, where a damaged slice ends early: those
//   parts hold whatever the buffer held, undecoded_parts.h), and, decoding
//   on one thread, one whose packet gave errors. Frame
//   threads also flag damage only now and then, so any error or
//   concealment the decoder reports sends the run back to its start,
//   decoded one frame at a time. Where a damaged stretch swallowed whole
//   pictures (a program or transport stream whose headers were
//   overwritten), the timestamps' jump next to it keeps their slots. The picture is the same
//   however the frame is reached: stepping forward or back, jumping, playing. Clips with damage
//   seen are decoded one frame at a time from then on, each run by a fresh decoder and with no
//   frame left out, which gives the same pictures and damage flags every time.
// - Streams without keyframes after the first (periodic intra refresh,
//   recovery points only) are exact too: decoding starts early enough that
//   the frame asked for is clean, as the sequential decode shows it.

#include "audio_sink.h"
#include "engine_settings.h"
#include "engine_stats.h"
#include "media_error.h"
#include "play_state.h"
#include "stream_info.h"
#include "video_frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace media {

// One open movie file (or none). Not copyable; owns its threads.
class Engine
{
public:
    using PlayState = media::PlayState;

    Engine();
    ~Engine(); // stops every thread; callbacks are not called after it returns
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Callbacks. Set them before open(); they run on engine threads. The
    // frame callback comes from the video or the delivery thread, one call
    // at a time and in serial order.
    // frame: the answer to the newest request, a frame passed on the way to
    // it, or a frame of playback; `serial` is the value requestFrame()/play()
    // returned for it. A frame that stillWanted() refuses is stale: never show it.
    // When the exact index replaces the estimate, the current request is
    // answered once more with the same serial (its frame may differ).
    void setFrameCallback(std::function<void(const FramePtr &frame, uint64_t serial)> cb);
    // The index is complete: frameCount() and duration() are now exact.
    void setIndexCallback(std::function<void()> cb);
    // Playback reached the end of the clip (called once per play()).
    void setEndCallback(std::function<void()> cb);
    // fileChanged() turned true: called once per opened file, on the engine
    // thread whose read found the file cut short. Set before open().
    void setFileChangedCallback(std::function<void()> cb);
    // Sound output; nullptr (the default) plays silently on a steady clock.
    // The output must outlive the engine or be replaced before it dies; the
    // engine stops using the old one before setAudioOutput returns.
    void setAudioOutput(AudioOutput *output);

    void setSettings(const EngineSettings &settings);
    EngineSettings settings() const;

    // Opens `path` (any previous clip is closed first). Reads that file only.
    // Throws MediaError with a one-line reason when it cannot be shown.
    void open(const std::string &path);
    void close();
    bool isOpen() const;
    std::string path() const;

    StreamInfo info() const;
    // Frame count: an estimate until indexComplete(), then exact.
    int64_t frameCount() const;
    bool indexComplete() const;
    // Why the file could not be indexed, once the index is complete; "" when
    // it was. Such a clip is shown as its first frame alone.
    std::string indexFailure() const;
    // Why the sound of the last play() failed ("" when it did not): playback
    // then runs silently on a steady clock.
    std::string audioFailure() const;
    // A read found the file shorter than it was when opened (cut while open).
    // Frames that are no longer in it are not answered: a request for one is
    // answered at once without a frame.
    bool fileChanged() const;
    // Length in seconds: time of the last frame plus its duration (estimate
    // until the index is complete).
    double duration() const;
    // Time of frame n in seconds since frame 0 (n clamped to the clip).
    double frameTime(int64_t n) const;
    // The frame shown for t seconds: the last frame whose time is at most t
    // (1 microsecond tolerance); 0 below the start; the last frame past the end.
    int64_t frameAtTime(double t) const;
    // Decoding can start at frame n: its packet is a keyframe or a recovery
    // point (after a recovery point the pictures are clean only a few frames
    // later). False until the index is complete.
    bool isStartPoint(int64_t n) const;

    // Asks for frame n (clamped). Never blocks. The newest request wins:
    // older unanswered requests are dropped. Stops playback. Returns the
    // serial the answer will carry.
    uint64_t requestFrame(int64_t n);
    // The serial of the newest request or play(); frames with an older
    // serial are stale.
    uint64_t currentSerial() const;
    // A frame handed to the frame callback with `serial` is still to be shown
    // now: its serial is currentSerial(), or it is a frame the requests of a
    // forward run passed on the way, and that run is still going (newer requests
    // further on came before the frame could be shown).
    bool stillWanted(uint64_t serial, int64_t frame) const;
    // The last frame handed out as current (nullptr before the first).
    FramePtr currentFrame() const;

    // Playback from the frame asked for last (shown first when its answer has
    // not come yet), else the current frame. play() returns the serial that its
    // frames carry. pause() keeps the frame on screen; stop() does the same
    // and also drops buffered sound. Neither waits.
    uint64_t play();
    void pause();
    void stop();
    PlayState playState() const;
    // The position in seconds: the playback clock while playing, else the
    // time of the last requested frame. Never waits.
    double position() const;
    // The frame number for position() (the last requested one when not playing).
    int64_t positionFrame() const;

    // For tools and tests only (they block): wait until the index is
    // complete / until frame n is ready, up to timeoutMs. waitFrame() makes
    // a request like requestFrame() and returns its answer (nullptr on timeout).
    bool waitIndexComplete(int timeoutMs);
    FramePtr waitFrame(int64_t n, int timeoutMs);
    // Until the video thread has answered the last request and done all the
    // decoding ahead and behind it will do before the next one (false on
    // timeout, while playing, or with no clip open).
    bool waitIdle(int timeoutMs);

    // Bytes of decoded frames now held by the cache, and the budget for the
    // open clip's picture size.
    int64_t cacheBytesUsed() const;
    // On the thread that opens and closes clips.
    EngineStats stats() const;
    int64_t cacheBudget() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace media
