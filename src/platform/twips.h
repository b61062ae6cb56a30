// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Layout numbers are in twips, 1440 to the inch, through the screen's logical DPI
// (15 twips a pixel at 96 DPI).
namespace qdv::twips {

double perPixel();
int toPixels(double twips);
double fromPixels(int pixels);
QRect rect(double left, double top, double width, double height);

} // namespace qdv::twips
