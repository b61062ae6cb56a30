// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStringList>

namespace qdv {

// The Japanese UI font names of the layouts, with installed stand-ins of the
// same metrics registered as substitutes.
extern const QString kMsPGothic; // "ＭＳ Ｐゴシック"
extern const QString kJsPGothic; // "ＪＳ Ｐゴシック"

void registerFontSubstitutes();
QFont layoutFont(const QString &family, double points, bool bold);

} // namespace qdv
