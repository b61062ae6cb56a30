// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>

namespace qdv {

// The program's icon, 32 x 32, shown by its windows and in the tray.
QIcon programIcon();

// The same picture at SIZE x SIZE pixels, for the desktop's icon theme.
QImage programIconImage(int size);

// The same picture as an SVG document.
QByteArray programIconSvg();

} // namespace qdv
