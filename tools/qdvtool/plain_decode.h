// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The decoder's own pace, for the benchmark to set its figures beside: a
// plain decode of the first frames of a clip, as `ffmpeg -f null` does it.

#include "video_frame.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlainDecode
{
    int64_t frames = 0; // decoded (fewer when the clip is shorter)
    double seconds = 0; // wall time
    double cpuSeconds = 0; // of the whole process, every thread
    int threads = 0; // the frame threads it decoded with
    double fps() const { return seconds > 0 ? double(frames) / seconds : 0; }
};

// Decodes the first `frames` frames of the best video stream of `path` with
// `threads` frame threads (0: as many as the engine takes by default for its
// pictures). Throws media::MediaError when it cannot.
PlainDecode plainDecode(const std::string &path, int threads, int64_t frames);

// The first `frames` pictures of that stream, decoded as plainDecode() does and kept as
// the engine's frames, numbered and timed in the order the decoder gave them.
std::vector<media::FramePtr> decodeFirstPictures(
    const std::string &path, int threads, int64_t frames);

// plainDecode() of the frames of the first `seconds` of the clip, in a child
// process, so that its pictures count neither in this process's peak memory
// nor in its CPU time. Call it before any threads are started. Throws
// media::MediaError when it cannot.
PlainDecode plainDecodeApart(const std::string &path, int threads, double seconds);

// CPU seconds this process has used so far, every thread.
double processCpuSeconds();
