// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Clips a hostile or damaged file would be, written by the tests themselves
// where FFmpeg's own muxers refuse to write them.

#include <cstdint>
#include <string>
#include <vector>

// The video packets of `source` rewritten into a Matroska file (docType
// "matroska" or "webm", track codec `codecId`) whose clusters carry the given
// raw 64-bit timestamps, `perCluster` frames each, 40 ticks of 1 ms apart.
// Only as many packets as the clusters hold are taken.
void writeMatroskaWithClusterTimes(const std::string &source, const std::string &out,
    const char *docType, const char *codecId, const std::vector<uint64_t> &clusterTimes,
    int perCluster);
