// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

namespace qdv::placement {

// Where the display window may lie: of the four strips of the available area
// beside the controller's frame (right, below, left, above), the first that
// holds a frame of the wanted size whole; when none does, the one that shows
// most of it. Without a controller on screen (an empty rectangle), the whole
// available area.
QRect roomBeside(const QRect &available, const QRect &controller, QSize wanted);

// True when a frame of the wanted size fits whole in one of those strips.
bool fitsBeside(const QRect &available, const QRect &controller, QSize wanted);

// The top-left corner for a frame of the given size inside room, as near the
// preferred corner as the room allows (the frame larger than the room keeps
// its top-left corner, title bar included, in the room).
QPoint placeIn(const QRect &room, QSize frame, QPoint preferred);

} // namespace qdv::placement
