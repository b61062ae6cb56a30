// SPDX-License-Identifier: GPL-3.0-or-later
#include "caption_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace qdv {

// Lets the style paint the button with its text removed, then draws the saved caption itself,
// centred and word-wrapped inside the style's contents area.
void CaptionButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // A word longer than the button is drawn a little smaller, down to 6 points.
    QFont f = font();
    // Captures f by reference, so each call measures at the size the loop below has reached.
    auto longestWord = [&] {
        int widest = 0;
        for (const QString &word : caption.split(QLatin1Char(' ')))
            widest = std::max(widest, QFontMetrics(f).horizontalAdvance(word));
        return widest;
    };
    // Only single words matter here, since wrapping breaks at spaces; from 9 points at most six
    // steps are taken.
    while (longestWord() > area.width() && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    painter.setFont(f);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
}

} // namespace qdv
