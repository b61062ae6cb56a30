// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace media {
class VideoFrame;
}

namespace qdv {

// A frame's time as hours, minutes, seconds and milliseconds: "00:00:04.920".
QString frameTimeText(double seconds);

// The kind of picture: "key" where decoding can start, else "I", "P" or "B"
// (as the decoder reports it; "" when it says nothing).
QString pictureTypeText(const media::VideoFrame &frame, bool startPoint);

// The frame number and its time, as copied for a report: "123 00:00:04.920".
QString positionText(long long frame, double seconds);

} // namespace qdv
