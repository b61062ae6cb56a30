// SPDX-License-Identifier: GPL-3.0-or-later
#include "container_quirks.h"

#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

namespace {

    struct Entry
    {
        std::string_view demuxer; // one of the names FFmpeg gives the demuxer
        ContainerQuirks quirks;
    };

    // clang-format off
    constexpr Entry quirksTable[] = {
        //  demuxer     timestampsGiveOrder  seeksByBytes  decodesFromPackets
        { "mov",      { true,                false,        false } },
        { "matroska", { true,                false,        false } },
        { "mpeg",     { false,               true,         true  } },
        { "mpegts",   { false,               true,         true  } },
        { "avi",      { false,               false,        true  } },
    };
    // clang-format on

    // FFmpeg names some demuxers by a comma-separated list ("mov,mp4,m4a,...").
    bool namedBy(std::string_view names, std::string_view name)
    {
        while (!names.empty()) {
            const size_t comma = names.find(',');
            if (names.substr(0, comma) == name)
                return true;
            if (comma == std::string_view::npos)
                break;
            names.remove_prefix(comma + 1);
        }
        return false;
    }

} // namespace

ContainerQuirks quirksOf(const AVFormatContext *fmt)
{
    const std::string_view names
        = fmt && fmt->iformat && fmt->iformat->name ? fmt->iformat->name : "";
    for (const Entry &entry : quirksTable)
        if (namedBy(names, entry.demuxer))
            return entry.quirks;
    return {};
}

} // namespace media
