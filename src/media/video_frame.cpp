// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_frame.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

namespace media {

// Owns one decoded AVFrame with its number and time; the accessors read it in place and give 0 or
// '?' for a null frame.
VideoFrame::VideoFrame(AVFrame *frame, int64_t index, double time)
    : m_frame(frame)
    , m_index(index)
    , m_time(time)
{
}

VideoFrame::~VideoFrame()
{
    av_frame_free(&m_frame);
}

int VideoFrame::width() const
{
    return m_frame ? m_frame->width : 0;
}

int VideoFrame::height() const
{
    return m_frame ? m_frame->height : 0;
}

char VideoFrame::pictureType() const
{
    return m_frame ? av_get_picture_type_char(m_frame->pict_type) : '?';
}

size_t VideoFrame::bytes() const
{
    if (!m_frame)
        return 0;
    size_t total = sizeof(AVFrame);
    // Sums whole buffer sizes, padding included; a buffer shared with another frame counts in full
    // here too.
    for (AVBufferRef *buf : m_frame->buf) {
        if (buf)
            total += buf->size;
    }
    return total;
}

} // namespace media
