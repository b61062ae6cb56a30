// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers of the engine tests: where the clips are, a plain sequential
// decode as the reference, and reading the number drawn into a frame.

#include "bgra_converter.h"
#include "engine.h"
#include "frame_code.h"
#include "wait_until.h"

#include <string>
#include <vector>

using qdv::test::stuckMs;
using qdv::test::waitUntil;

std::string fixture(const std::string &name);

// A test's name made of a clip's file name (test names take letters, digits
// and underscores only); for tables of cases that carry a `file`.
std::string nameOfFile(const std::string &file);
struct NamedByFile
{
    template<class Info>
    std::string operator()(const Info &info) const
    {
        return nameOfFile(info.param.file);
    }
};

// What FFmpeg's own sequential decode of the file presents.
struct Reference
{
    std::vector<int> codes; // frame number drawn into each frame (-1 unreadable)
    std::vector<double> times; // presentation time since the first frame, NaN when unknown
    std::vector<std::string> checksums; // of each picture, as checksumOf() gives them
};
Reference decodeSequentially(const std::string &path);

// The number drawn into an engine frame, read from its BGRA conversion.
int codeOf(const media::VideoFrame &frame);
// A checksum of the decoded picture itself (every plane, visible pixels only).
std::string checksumOf(const media::VideoFrame &frame);

// Frame n as a small 4:2:0 picture with real buffers, so that its bytes are
// what a decoder's are; its time is n / 25 s.
media::FramePtr smallPicture(int64_t n);
