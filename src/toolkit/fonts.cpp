// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

namespace qdv {

const QString kMsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString kJsPGothic = QStringLiteral("ＪＳ Ｐゴシック");

void registerFontSubstitutes()
{
    // Qt turns to these only where the named family is not installed, trying IPAPGothic before
    // Noto Sans CJK JP.
    const QStringList standIns
        = { QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP") };
    QFont::insertSubstitutions(kMsPGothic, standIns);
    QFont::insertSubstitutions(kJsPGothic, standIns);
}

QFont layoutFont(const QString &family, double points, bool bold)
{
    QFont font(family);
    // Fractional sizes such as 9.5 are kept; points must be above zero.
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace qdv
