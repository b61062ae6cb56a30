// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace media {

// Default budget of decoded pictures for pictures up to 1920x1080, in bytes.
constexpr int64_t defaultCacheBytes = int64_t(512) << 20;
// Default ceiling of the budget for pictures up to 3840x2160: beside the
// decoder's frame threads it holds about 90 frames there, a whole group of
// pictures of most phones. Past 4K the ceiling grows with the width.
constexpr int64_t defaultMaxCacheBytes = int64_t(1536) << 20;

// Engine settings; change them with Engine::setSettings at any time (the
// cache budget applies at once, the thread count from the next open()).
struct EngineSettings
{
    // Budget of decoded pictures: the cache plus the pictures the decoders
    // themselves hold (and their tables) stay within it. For pictures up to
    // 1920x1080 it is cacheBytes; larger pictures get a budget that grows
    // with their area, so that as many frames fit as at 1080p, up to
    // maxCacheBytes at 3840x2160 and past that up to maxCacheBytes times
    // the width's ratio to 3840, within a quarter of the machine's memory.
    int64_t cacheBytes = defaultCacheBytes;
    int64_t maxCacheBytes = defaultMaxCacheBytes;
    int decodeThreads = 0; // frame threads; 0 = chosen by the CPUs the process may use
                           // (fewer where the pictures would not fit the budget)
};

// The memory of this machine, in bytes (0 where it cannot be known).
int64_t physicalMemoryBytes();

// The budget of decoded pictures for pictures of width x height on a machine
// of `physicalBytes` of memory (0: unknown).
int64_t cacheBudgetFor(const EngineSettings &settings, int width, int height,
    int64_t physicalBytes = physicalMemoryBytes());

} // namespace media
