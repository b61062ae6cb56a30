// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the NAL units of an H.264 or HEVC packet say about decoding it.
// Other codecs' packets answer as a keyframe that refreshes the decoder and
// as a picture that may or may not be a reference.

#include "av_ptr.h"

namespace media {

// Whether a keyframe packet refreshes the decoder completely (an H.264 IDR
// picture, an HEVC random-access picture) or is only a recovery point
// (recovery-point SEI, periodic intra refresh), after which the pictures
// become clean only some frames later.
bool isFullRefresh(const AVCodecParameters &par, const AVPacket &packet);

// Whether every slice of an H.264 packet is intra (I or SI): a recovery
// point of an open GOP, whose own picture is clean, unlike a step of an
// intra refresh. False for other codecs and for packets without a slice.
bool isIntraPicture(const AVCodecParameters &par, const AVPacket &packet);

// False when the packet's picture is certainly a reference for others
// (AVDISCARD_NONREF then decodes it anyway).
bool mayBeNonReference(const AVCodecParameters &par, const AVPacket &packet);

// True when the length-prefixed NAL units of an MP4 or Matroska packet do
// not add up to the packet (damage); false for start codes and other codecs.
bool brokenUnits(const AVCodecParameters &par, const AVPacket &packet);

} // namespace media
