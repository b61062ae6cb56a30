#pragma once

#include "engine.h"

#include <string>

struct BenchOptions
{
    int steps = 300; // single steps per walk
    int jumps = 40; // random jumps
    int paceMs = 33; // pause between steps, like a key held down (auto-repeat)
    int playSeconds = 10; // playback from the start on the steady clock
};

// Walks the open clip as a user does and returns the figures as one JSON object.
// Sets the engine's frame callback for its own counting.
std::string runBench(media::Engine &engine, const BenchOptions &options);
