#include "frame_window.h"

#include "engine_tuning.h"

#include <algorithm>

namespace media {

FrameWindow windowFor(int64_t target, int direction, int64_t capacity)
{
    using namespace tuning;
    capacity = std::max(capacity, minWindowCapacity);
    FrameWindow w;
    if (direction < 0) {
        w.behind = capacity * behindShareTenths / 10;
        w.ahead = 0;
        w.keepFrom = target - w.behind;
        w.keepTo = target + capacity * keptAheadWhenBackTenths / 10;
    } else {
        w.behind = 0;
        w.ahead = std::min(capacity * aheadShareTenths / 10, aheadMaxFrames);
        w.keepFrom = target - capacity * keptBehindWhenForwardTenths / 10;
        w.keepTo = target + w.ahead;
    }
    return w;
}

bool reachableForward(int64_t last, int64_t n, const FrameIndex &index)
{
    return last >= 0 && last < n && last + tuning::forwardReachFrames >= index.startFor(n).anchor;
}

} // namespace media
