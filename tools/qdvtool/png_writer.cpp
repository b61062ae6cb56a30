// SPDX-License-Identifier: GPL-3.0-or-later
#include "png_writer.h"

#include "png_encoder.h"

#include <fstream>

// Encodes the whole PNG before opening the file, so an encoder that throws leaves an existing file
// untouched.
void writePng(const media::VideoFrame &frame, const std::string &path)
{
    const std::vector<uint8_t> png = media::encodePng(frame);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(png.data()), std::streamsize(png.size()));
    out.close();
    // Checked after close(), so a failed final flush counts too.
    if (!out)
        throw media::MediaError("cannot write " + path);
}
