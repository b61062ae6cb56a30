// SPDX-License-Identifier: GPL-3.0-or-later
#include "decode_run.h"

#include "engine_tuning.h"
#include "frame_window.h"

namespace media {

AfterFrame afterFrame(const Goal &g, const RunOrigin &origin, int64_t n, int64_t end,
    int64_t targetAnchor, const PassedFrame &passed)
{
    if ((g.playing && g.serial != origin.serial) || g.quit)
        return AfterFrame::Stop;
    if (g.delivered && g.direction < 0 && n >= g.target)
        return AfterFrame::Stop; // stepping back: what lies above the frame shown was passed
    if (g.delivered && !g.playing && g.target > origin.target && end < g.target)
        return AfterFrame::Stop; // stepping forward: a stretch behind waits, the frames ahead come
                                 // first
    if (!g.delivered) {
        // A request is open: go on only if this run is heading for it or
        // gets there soon, or meets frames passed on the way first.
        return decodeOnTo(n, end, g.target, targetAnchor, passed.frame, passed.anchor) >= 0
            ? AfterFrame::FollowRequest
            : AfterFrame::Stop;
    }
    return n >= end ? AfterFrame::Stop : AfterFrame::Next;
}

bool startEarlier(int64_t n, int64_t needFrom, int64_t anchor, bool fileStart, int retries)
{
    return n > needFrom && retries < tuning::seekRetries && anchor > 0 && !fileStart;
}

bool prefetchWaitsForIndex(const Goal &g, bool provisionalIndex)
{
    return provisionalIndex && g.target == 0 && g.previousTarget == 0;
}

} // namespace media
