// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_placement.h"

#include <algorithm>
#include <array>

namespace qdv::placement {

namespace {

    // The strips in the order they are preferred; an empty one has no room.
    std::array<QRect, 4> stripsBeside(const QRect &a, const QRect &c)
    {
        // QRect corners are inclusive, hence the +1 and -1: with an available area of x 0 to 1919
        // and a controller ending at x 399, the first strip starts at 400 and is 1520 wide. A
        // controller reaching an edge of the area leaves the strip on that side empty.
        return {
            QRect(QPoint(c.right() + 1, a.top()), a.bottomRight()),
            QRect(QPoint(a.left(), c.bottom() + 1), a.bottomRight()),
            QRect(a.topLeft(), QPoint(c.left() - 1, a.bottom())),
            QRect(a.topLeft(), QPoint(a.right(), c.top() - 1)),
        };
    }

    bool holds(const QRect &room, QSize wanted)
    {
        return room.width() >= wanted.width() && room.height() >= wanted.height();
    }

    // How much of a frame of the wanted size the room shows.
    qint64 shownArea(const QRect &room, QSize wanted)
    {
        // An inverted strip has a negative width or height and would give a negative area, so it
        // counts as 0.
        if (room.isEmpty())
            return 0;
        return qint64(std::min(room.width(), wanted.width()))
            * std::min(room.height(), wanted.height());
    }

} // namespace

QRect roomBeside(const QRect &available, const QRect &controller, QSize wanted)
{
    if (controller.isEmpty() || !controller.intersects(available))
        return available;
    const auto strips = stripsBeside(available, controller);
    for (const QRect &strip : strips) {
        if (!strip.isEmpty() && holds(strip, wanted))
            return strip;
    }
    // max_element returns the first of equal strips, so a tie goes to the one preferred earlier.
    const auto most
        = std::max_element(strips.begin(), strips.end(), [&](const QRect &x, const QRect &y) {
              return shownArea(x, wanted) < shownArea(y, wanted);
          });
    // The best strip is empty only when all four are, as when the controller covers the whole
    // area; the window may then overlap it.
    return most->isEmpty() ? available : *most;
}

bool fitsBeside(const QRect &available, const QRect &controller, QSize wanted)
{
    if (controller.isEmpty() || !controller.intersects(available))
        return holds(available, wanted);
    const auto strips = stripsBeside(available, controller);
    return std::any_of(strips.begin(), strips.end(),
        [&](const QRect &strip) { return !strip.isEmpty() && holds(strip, wanted); });
}

QPoint placeIn(const QRect &room, QSize frame, QPoint preferred)
{
    // The upper bound is the last left edge that keeps the frame inside: in a room of x 400 to
    // 1919 a 600 wide frame may start at 400 to 1320, so a preferred 1500 becomes 1320. For a
    // frame wider than the room that bound falls below room.left(); the inner max raises it again,
    // since std::clamp needs low <= high.
    const int x = std::clamp(
        preferred.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    const int y = std::clamp(
        preferred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    return { x, y };
}

} // namespace qdv::placement
