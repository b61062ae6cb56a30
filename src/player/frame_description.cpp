// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_description.h"

#include "video_frame.h"

#include <cmath>

namespace qdv {

// Hours are not wrapped at 24, and a negative time prints as zero.
QString frameTimeText(double seconds)
{
    // Rounding once, before the split, lets a carry reach each field: 59.9996 s becomes 60000 ms
    // and prints 00:01:00.000, not 60 in the seconds.
    const long long ms = std::llround(std::max(0.0, seconds) * 1000);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString pictureTypeText(const media::VideoFrame &frame, bool startPoint)
{
    if (startPoint)
        return QStringLiteral("key");
    const char type = frame.pictureType();
    // '?' stands for an unreported type; the empty string lets describeShownFrame() drop this
    // part.
    return type == '?' ? QString() : QString(QChar::fromLatin1(type));
}

QString positionText(long long frame, double seconds)
{
    return QString::number(frame) + QLatin1Char(' ') + frameTimeText(seconds);
}

} // namespace qdv
