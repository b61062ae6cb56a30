// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The last step of FFmpeg's log callback (DecoderErrors::log): the message
// goes to the program's sink (setFfmpegLogSink), else to stderr as FFmpeg
// prints it.

#include <cstdarg>

namespace media {

void passFfmpegLog(void *avcl, int level, const char *fmt, va_list args);

} // namespace media
