// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine.h"

#include <string>

// The MD5 of a decoded picture's visible pixels, planes packed one after the
// other without padding: the same figure as ffmpeg's framemd5 output for
// that frame decoded to its own pixel format. Empty when the frame has none.
std::string pictureHash(const media::VideoFrame &frame);
