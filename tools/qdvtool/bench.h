// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine.h"

#include <string>

struct BenchOptions
{
    int steps = 300; // single steps per walk
    int jumps = 40; // random jumps
    int paceMs = 33; // pause between steps, like a key held down (auto-repeat)
    int playSeconds = 10; // playback from the start on the steady clock
    // The decoder's own frames per second on this clip (0: unknown): each jump
    // is also given as a ratio to decoding its frames at that pace.
    double decoderFps = 0;
};

// Walks the open clip as a user does and returns the figures as one JSON object.
// Sets the engine's frame callback for its own counting.
std::string runBench(media::Engine &engine, const BenchOptions &options);
