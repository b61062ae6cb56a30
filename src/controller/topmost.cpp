// SPDX-License-Identifier: GPL-3.0-or-later
#include "topmost.h"

#include "window_stacking.h"

namespace qdv {

// The flag is only read, but as a non-const reference it needs a named variable, not a literal.
std::int32_t SetTopmost(QWidget &window, std::int16_t &flag)
{
    using namespace platform;
    switch (flag) {
    case 1:
        // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored; without them the window would
        // jump to the corner or collapse.
        return SetWindowPos(
            &window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    case 0:
        return SetWindowPos(
            &window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    default:
        return 0;
    }
}

} // namespace qdv
