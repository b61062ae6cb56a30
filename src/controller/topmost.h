// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class QWidget;

namespace qdv {

// The topmost switch behind "show top": keeps a window above all others
// (flag 1) or returns it to the normal order (flag 0); it keeps its place and
// size and is shown. Any other flag does nothing and gives 0.
std::int32_t SetTopmost(QWidget &window, std::int16_t &flag);

} // namespace qdv
