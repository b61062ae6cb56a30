// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Parts of a picture its decoder never wrote. An HEVC decoder leaves the
// rest of a picture undecoded where a damaged slice ends early or is lost,
// and reports nothing: those parts show what the buffer held before (an
// earlier picture, which differs between stepping forward, back and
// jumping, between frame threads and between runs). So H.264 and HEVC
// pictures are decoded onto buffers that carry a mark, pseudo-random
// samples that no coded block gives but by a chance of 2^-64: a picture in
// which the mark survives inside a 16×16 block (the smallest one a decoder
// leaves undecoded; the deblocking of decoded neighbours reaches only its
// edges) was not decoded whole, and counts as damaged.
//
// A decoder on one thread (the one that decodes damaged stretches, whose
// pictures may be shown) gets the whole luma plane marked and neutral
// chroma, so that what it leaves undecoded shows the same every time. A
// frame-threaded decoder's damaged pictures are never shown (the stretch is
// decoded again on one thread), so only the probe row of each band of 16
// rows is marked: a small part of the picture, written for every picture.

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace media {

// Whether pictures of this decoder are marked and checked (H.264, HEVC):
// decoders that update only part of each picture on purpose (screen codecs)
// would be taken for damaged ones.
bool marksUndecoded(const AVCodecContext &ctx);

// Fills a new picture's buffers before decoding: the whole mark where
// `whole`, else its probe rows. Formats other than planar YUV are cleared
// to zero where `whole`, else left alone.
void markUndecoded(AVFrame &frame, bool whole);

// Whether the mark survives on a probe row across the interior of a 16×16
// block of the luma plane.
bool hasUndecodedParts(const AVFrame &frame);

} // namespace media
