// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "video_frame.h"

#include <cstdint>
#include <vector>

namespace media {

// A decoded frame at its own size and colours (converted as the picture on
// screen is, with the stream's colour matrix and range) as the bytes of a
// lossless 8-bit RGB PNG file. The same frame always gives the same bytes.
// Throws MediaError with a one-line reason on failure.
std::vector<uint8_t> encodePng(const VideoFrame &frame);

} // namespace media
