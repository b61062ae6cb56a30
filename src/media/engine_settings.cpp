// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_settings.h"

#include "engine_tuning.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace media {

int64_t physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize : 0;
}

int64_t cacheBudgetFor(const EngineSettings &settings, int width, int height, int64_t physicalBytes)
{
    const double area = double(std::max(width, 1)) * double(std::max(height, 1));
    // Past 4K the ceiling grows with the picture's width, within a share of
    // the machine's memory (where that is known).
    const double past4k = std::max(1.0, std::sqrt(area / tuning::ceilingReferencePixels));
    int64_t ceiling = int64_t(double(settings.maxCacheBytes) * past4k);
    if (physicalBytes > 0)
        ceiling = std::min(
            ceiling, std::max(settings.maxCacheBytes, physicalBytes / tuning::budgetMemoryShare));
    ceiling = std::max(settings.cacheBytes, ceiling);
    const double scale = std::max(1.0, area / tuning::budgetReferencePixels);
    return std::min<int64_t>(ceiling, int64_t(double(settings.cacheBytes) * scale));
}

} // namespace media
