// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// FFmpeg's own messages (a damaged packet, a guessed timestamp), handed to
// the program's log instead of being printed on stderr.

#include <functional>
#include <string>

namespace media {

enum class LogLevel { Error, Warning, Info, Debug };

// Receives one line (no newline) from any FFmpeg thread; must be thread-safe.
using LogSink = std::function<void(LogLevel level, const std::string &line)>;

// Routes FFmpeg's messages of the levels it prints by default (up to Info)
// into `sink`; an empty sink gives them back to stderr. Process-wide.
void setFfmpegLogSink(LogSink sink);

} // namespace media
