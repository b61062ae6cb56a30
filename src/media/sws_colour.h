// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What swscale must be told about a decoded frame's colours, shared by every
// converter of frames to RGB.

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;

namespace media {

// The colour matrix for swscale: the stream's own, or BT.709 for an HD picture
// that does not say (swscale would assume BT.601).
int swsColorspace(const AVFrame *frame);

// The frame's pixel format with the deprecated full-range JPEG formats turned
// into their plain ones; fullRange tells whether the picture is full range.
AVPixelFormat swsSourceFormat(const AVFrame *frame, bool &fullRange);

} // namespace media
