// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench.h"
#include "frame_list.h"

#include <optional>
#include <string>

// What one run of qdvtool is asked to do, read from its arguments.
struct ToolRequest
{
    enum class Command { Info, Grab, Frames, Bench };
    Command command = Command::Info;
    std::string file;
    // grab: one of frame and time, and the picture's file
    std::optional<long long> frame;
    std::optional<double> time;
    std::string out;
    // frames
    FrameListOptions list;
    // bench
    BenchOptions bench;
    std::optional<long long> cacheMib, threads;
};

// Exit status for wrong arguments.
constexpr int wrongArgumentsStatus = 2;

// Reads the arguments with getopt_long. Returns the request, or nothing when
// the tool ends at once with *status: 0 after --help or --version (printed to
// stdout), wrongArgumentsStatus after wrong arguments (the usage and the
// reason printed to stderr).
std::optional<ToolRequest> readToolArguments(int argc, char **argv, int *status);
