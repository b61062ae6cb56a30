// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How playback decodes ahead of the frame due: how far ahead it is, and
// which picture the reader decodes next on its way to the first missing frame.

#include <cstdint>

namespace media {

// Frames after `next` (the frame due) that are ready to show without more
// decoding. The cache may hold frames ahead of the reader (left there by
// earlier requests): the first frame after them still needs the reader to
// pass them all, so while the reader (at `readerLast`) has not reached the
// first missing frame, only the frames up to its position count.
int64_t playLead(int64_t next, int64_t firstMissing, int64_t readerLast);

// The frame to decode up to next on the way to `missing`, one picture at a
// time: the one after the reader's (`readerLast`) where decoding on beats a
// seek, else the first frame of missing's start point (`anchor`) after a seek.
int64_t nextPictureTowards(int64_t missing, int64_t readerLast, int64_t anchor, bool atEnd);

} // namespace media
