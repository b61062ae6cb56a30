// SPDX-License-Identifier: GPL-3.0-or-later
#include "picture_hash.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/md5.h>
}

#include <cstdio>
#include <vector>

// Packs the picture's planes into one buffer, takes its MD5 and returns 32 lowercase hex digits,
// or an empty string when there is nothing to pack.
std::string pictureHash(const media::VideoFrame &frame)
{
    const AVFrame *f = frame.avFrame();
    if (!f || f->width <= 0 || f->height <= 0)
        return {};
    const auto format = static_cast<AVPixelFormat>(f->format);
    // Alignment 1 leaves out row padding, so linesize cannot alter the hash.
    const int size = av_image_get_buffer_size(format, f->width, f->height, 1);
    if (size <= 0)
        return {};
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    if (av_image_copy_to_buffer(
            packed.data(), size, f->data, f->linesize, format, f->width, f->height, 1)
        < 0)
        return {};
    uint8_t digest[16];
    av_md5_sum(digest, packed.data(), size);
    char hex[33];
    // Each pair's closing NUL is overwritten by the next pair.
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}
