// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace qdv {

// Tells the window registry (windows.h) how the program's windows are made:
// the controller, the display window, the option and About windows and the
// list of gaps, the controller and the display window taking dropped files.
// Called once at start-up, before the first window is referenced; the tests
// and the benchmarks call it as main does.
void installProgramWindows();

} // namespace qdv
