// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVFrame;

namespace media {

// One decoded picture, as the decoder gave it (YUV or whatever the stream
// holds). Immutable and shared: the cache, the engine and the player layer
// may hold the same frame at once, from any thread.
class VideoFrame
{
public:
    VideoFrame(AVFrame *frame, int64_t index, double time); // takes ownership
    ~VideoFrame();
    VideoFrame(const VideoFrame &) = delete;
    VideoFrame &operator=(const VideoFrame &) = delete;

    int64_t index() const { return m_index; } // frame number, from 0
    double time() const { return m_time; } // seconds since frame 0
    int width() const;
    int height() const;
    size_t bytes() const; // memory held by the picture
    // The picture's coding type as the decoder reports it: 'I', 'P', 'B' (or
    // 'S', 'i', 'p', 'b' for the rarer kinds), '?' when it says nothing.
    char pictureType() const;
    const AVFrame *avFrame() const { return m_frame; }

private:
    AVFrame *m_frame;
    int64_t m_index;
    double m_time;
};
using FramePtr = std::shared_ptr<const VideoFrame>;

} // namespace media
