// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// qdvtool frames: every frame in the engine's numbering, or the places where a
// recording dropped or repeated frames.
struct FrameListOptions
{
    std::string file;
    bool json = false; // a JSON array, one object a line, instead of CSV
    bool hash = false; // a checksum of each decoded picture
    bool gaps = false; // only the drops and duplicates
};

// Prints the list to stdout; returns the tool's exit status.
int listFrames(const FrameListOptions &options);
