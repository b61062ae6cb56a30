// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_box.h"

#include <QPainter>
#include <qdrawutil.h>

namespace qdv {

namespace {
    // Where the caption starts on the line, and the gap left round it.
    constexpr int kCaptionLeftPx = 6;
    constexpr int kCaptionGapPx = 2;
} // namespace

void FrameBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int lineY = metrics.height() / 2;

    // An etched line: the style's own group frame keeps clear of the caption.
    qDrawShadeRect(&painter, rect().adjusted(0, lineY, 0, 0), palette(), true, 1, 0);

    if (title().isEmpty())
        return;
    const QRect caption(kCaptionLeftPx, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionGapPx,
        metrics.height());
    painter.fillRect(caption, palette().window());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}

} // namespace qdv
