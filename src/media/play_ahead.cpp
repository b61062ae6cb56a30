// SPDX-License-Identifier: GPL-3.0-or-later
#include "play_ahead.h"

#include "frame_window.h"

#include <algorithm>

namespace media {

int64_t playLead(int64_t next, int64_t firstMissing, int64_t readerLast)
{
    const int64_t ready = firstMissing - next - 1;
    if (readerLast >= firstMissing)
        return ready; // the reader is past it: a seek gives it, however far the reader is
    return std::min(ready, readerLast - next);
}

int64_t nextPictureTowards(int64_t missing, int64_t readerLast, int64_t anchor, bool atEnd)
{
    if (atEnd || !reachableForward(readerLast, missing, anchor))
        return anchor;
    return std::min(readerLast + 1, missing);
}

} // namespace media
