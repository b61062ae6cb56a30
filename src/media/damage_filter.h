// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a damaged stretch shows. Frame n is the n-th frame slot of the index
// whatever the damage. A slot whose packet gives no picture, or whose
// picture the decoder flags as damaged or concealed, shows the last clean
// picture before it, and so does every slot after it up to the next clean
// start point (their references are damaged), and the B-frames just before
// it (they may refer to it). A damaged picture no other picture refers to
// spoils only its own slot. The decoder's own concealment is never shown
// where a clean picture came before: with frame threads it differs from run
// to run, so a frame would look different stepping forward and jumping to
// it. Before the run's first clean picture (a damaged first keyframe) a slot
// shows the decoder's own picture, decoded on one thread; a slot before the
// run's first picture of any kind shows that first picture.
// Used by the video thread only, on the slots of one decoding run in
// presentation order.

#include "av_ptr.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <deque>
#include <utility>

namespace media {

// Whether a B-frame of `codec` just decoded is known clean once its own
// picture is: the picture after it that it refers to was decoded before it,
// and the decoder has reported no damage (decoder_errors.h) since the run
// began, nor refused a packet. MPEG-1/2 and MPEG-4 part 2 always decode a
// B-frame's forward reference first, and a decoder on one thread or on
// slice threads reports a picture's damage while decoding it. H.264 and
// HEVC B-frames may refer to later pictures not yet decoded (and HEVC
// reports no damage); frame threads report a picture's damage on their own
// time: there the B-frame waits for the picture after it.
bool bFrameDecidedAtOnce(AVCodecID codec, bool frameThreads, bool reportedSinceStart);

class DamageFilter
{
public:
    // A new decoding run (after a seek): nothing seen yet.
    void reset();
    // Whether the decoder marked this picture as damaged or concealed.
    static bool damaged(const AVFrame &frame);
    // The next slot of the run: its picture, or nullptr when it gave none.
    // `cleanStart`: the frame is the first clean one of a start point, which
    // ends a damaged stretch. `referenced`: other pictures may refer to
    // this one. `aheadKnownClean`: the pictures after this one that it may
    // refer to are decoded and reported clean (bFrameDecidedAtOnce), so a
    // clean B-frame is decided now instead of waiting for the picture after
    // it. True when this slot is the first damaged one of a stretch.
    bool push(int64_t id, AvFramePtr frame, bool cleanStart, bool referenced = true,
        bool aheadKnownClean = false);
    // The end of the run: every slot held back is decided.
    void flush();
    // The next decided slot and the picture it shows; false when none is.
    bool pop(int64_t *id, AvFramePtr *picture);
    // The number of the last clean frame of the run (-1 before one).
    int64_t lastClean() const { return m_lastCleanId; }

private:
    using Slot = std::pair<int64_t, AvFramePtr>;
    // `spreads`: the damage reaches the slots after this one.
    void decide(Slot slot, bool bad, bool spreads);
    AvFramePtr repeat() const;
    // Hands out a decided slot, after the slots that waited for a picture.
    void answer(int64_t id, AvFramePtr picture);

    std::deque<Slot> m_held; // B-frames, until the picture after them shows they are clean
    std::deque<Slot> m_out; // decided, in presentation order
    std::deque<int64_t> m_noPicture; // decided slots before the run's first picture
    AvFramePtr m_lastClean; // a reference to the last clean picture of the run
    int64_t m_lastCleanId = -1;
    bool m_inDamage = false;
};

} // namespace media
