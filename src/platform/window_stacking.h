// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class QWidget;

namespace qdv::platform {

constexpr int HWND_TOPMOST = -1;
constexpr int HWND_NOTOPMOST = -2;
enum : unsigned { SWP_NOSIZE = 1, SWP_NOMOVE = 2, SWP_SHOWWINDOW = 64 };

// Puts a window above all others (HWND_TOPMOST) or back into the normal order
// (HWND_NOTOPMOST), keeping its place and size; SWP_SHOWWINDOW also shows it.
// Returns non-zero on success.
std::int32_t SetWindowPos(
    QWidget *window, int insertAfter, int x, int y, int cx, int cy, unsigned flags);

} // namespace qdv::platform
