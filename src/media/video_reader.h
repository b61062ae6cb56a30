#pragma once

// A video decoder that can be placed at any start point of the index and
// then yields exactly numbered frames in presentation order. Used by one
// thread at a time (the video thread).

#include "frame_index.h"

#include <deque>
#include <functional>

namespace media {

class VideoReader
{
public:
    // `threadsFor` chooses the decoder's frame threads from the container and
    // the video stream, once they are probed.
    using ThreadChooser = std::function<int(const AVFormatContext &, const AVStream &)>;
    VideoReader(const std::string &path, const ThreadChooser &threadsFor, Interrupter *interrupter);

    AVFormatContext *format() const { return m_fmt.get(); }
    // The demuxer and its stream may be replaced by seek(): for the thread
    // that uses the reader only.
    const AVStream *stream() const { return m_fmt->streams[m_stream]; }
    AVRational timeBase() const { return m_timeBase; } // for any thread
    AVCodecContext *codec() const { return m_dec.get(); }
    int streamIndex() const { return m_stream; }

    // Decodes the first frame the file shows (frame 0), before any index exists.
    AvFramePtr firstFrame();

    // Places the decoder at `start`; the next frames out are start.anchor,
    // start.anchor + 1, ...
    void seek(const StartPoint &start);
    // The next frame in presentation order and its number, or nullptr at the
    // end of the stream. Frames before the start point's anchor are skipped.
    AvFramePtr next(int64_t *number);
    // Number of the last frame next() returned (-1 right after seek()).
    int64_t last() const { return m_last; }
    bool atEnd() const { return m_eof && m_drained; }
    // A new index numbers frames afresh: the next request seeks.
    void setIndex(IndexPtr index)
    {
        m_index = std::move(index);
        m_last = -1;
    }
    const IndexPtr &index() const { return m_index; }
    // Frames numbered below n that no other frame refers to are not decoded
    // at all (they would not be kept): a jump deep into a GOP decodes only
    // what it needs. Only where packets identify frames exactly.
    void setSkipBefore(int64_t n) { m_skipBefore = n; }

private:
    // Back to the head of the file, by a byte seek or else a fresh demuxer.
    void rewind();
    // Reads the next packet of the video stream, skipping those before the
    // start point a byte seek landed ahead of; false at the end of the file.
    bool readPacket();
    // Decodes one more video packet (or drains the decoder at the end of the
    // file) into m_ready; false once nothing more can come.
    bool feed();
    AvFramePtr takeReady();
    // Frames of packets that no other frame refers to and that lie before
    // m_skipBefore are not decoded.
    AVDiscard discardFor(const AVPacket &packet) const;

    std::string m_path;
    Interrupter *m_interrupter;
    FormatPtr m_fmt;
    AVRational m_timeBase { 1, 1 }; // of the video stream, fixed at opening
    CodecPtr m_dec;
    int m_stream = -1;
    IndexPtr m_index;
    PacketPtr m_pkt;
    AvFramePtr m_scratch;
    std::deque<AvFramePtr> m_ready; // decoded, in the decoder's output order
    int64_t m_anchor = 0;
    int64_t m_last = -1;
    bool m_eof = false;
    bool m_drained = false;
    bool m_needAnchor = true;
    int64_t m_skipUntilPos = -1; // drop packets until this position shows up
    int64_t m_skipUntilDts = AV_NOPTS_VALUE;
    int64_t m_skipBefore = -1;
    ReadBudget *m_budget = nullptr; // while firstFrame() reads
};

} // namespace media
