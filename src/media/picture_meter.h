// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts the bytes of decoded video pictures alive in this process: every
// picture a video decoder of the engine allocates is counted from the
// decoder's request for it until its last reference goes, wherever it is
// then held (the decoder's references and frame threads, the cache, the
// frame on screen). The memory plan is checked against this count; it is
// process-wide, for every engine at once. Thread-safe.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>

namespace media {

struct PictureBytes
{
    int64_t now = 0; // alive at this moment
    int64_t peak = 0; // the most alive at once since resetPicturePeak()
};

// Makes the video decoder `ctx`, before it is opened, count its pictures.
void meterPictures(AVCodecContext *ctx);
PictureBytes picturesAlive();
// Starts the peak again from the pictures alive now.
void resetPicturePeak();

} // namespace media
