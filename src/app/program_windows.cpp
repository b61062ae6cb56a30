// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_windows.h"

#include "about_window.h"
#include "controller.h"
#include "display.h"
#include "file_drop.h"
#include "gaps_window.h"
#include "option_window.h"
#include "windows.h"

namespace qdv {

void installProgramWindows()
{
    // Only the makers are handed over here; this function builds no window itself.
    windows::setWindowMakers({
        .controller =
            [] {
                auto *made = new Controller;
                // Drops are switched on inside the maker, so each controller it makes takes files.
                acceptFileDrops(made);
                return made;
            },
        .wmp =
            [](const PlayerFactory &factory) {
                // The factory is an argument, not a capture, so the caller picks the player for
                // each display window.
                auto *made = new DisplayWindow(factory);
                acceptFileDrops(made);
                return made;
            },
        .wmpcontroller = [] { return new OptionWindow; },
        .about = [] { return new AboutWindow; },
        .gaps = [] { return new GapsWindow; },
    });
}

} // namespace qdv
