#pragma once

#include "engine.h"

#include <string>

struct BenchOptions
{
    int steps = 300; // single steps per walk
    int jumps = 40; // random jumps
    int paceMs = 33; // pause between steps, like a key held down (auto-repeat)
};

// Walks the open clip as a user does and returns the figures as one JSON object.
std::string runBench(media::Engine &engine, const BenchOptions &options);
