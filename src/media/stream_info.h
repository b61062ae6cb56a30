// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace media {

// Facts about the chosen video stream, known as soon as open() returns.
struct StreamInfo
{
    int width = 0; // coded picture size in pixels
    int height = 0;
    int sarNum = 1; // sample (pixel) aspect ratio; 1:1 when unknown
    int sarDen = 1;
    int rotation = 0; // clockwise degrees to rotate for display: 0, 90, 180 or 270
    double fps = 0; // average frame rate: frames / length once the index is complete,
                    // the container's figure before
    std::string codec; // decoder name, e.g. "h264"
    std::string container; // demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    bool hasAudio = false; // a decodable audio stream was found
};

} // namespace media
