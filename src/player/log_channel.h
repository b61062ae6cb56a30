// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's log: what failed and why, for whoever looks into a problem.
// Off by default; QDV_LOG=1 in the environment turns every channel on
// (QT_LOGGING_RULES picks single ones, e.g. "qdv.ffmpeg=true").

#include <QLoggingCategory>

namespace qdv {

Q_DECLARE_LOGGING_CATEGORY(logPlayer) // qdv.player: the media player and its engine
Q_DECLARE_LOGGING_CATEGORY(logWindows) // qdv.windows: the program's windows
Q_DECLARE_LOGGING_CATEGORY(logFfmpeg) // qdv.ffmpeg: FFmpeg's own messages

// Reads QDV_LOG and routes FFmpeg's messages into logFfmpeg. Once, at start.
void startLogging();

} // namespace qdv
