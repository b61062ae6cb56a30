// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine.h"

#include <string>

// Writes a decoded frame at its own size as a PNG file; throws
// media::MediaError with a one-line reason on failure.
void writePng(const media::VideoFrame &frame, const std::string &path);
