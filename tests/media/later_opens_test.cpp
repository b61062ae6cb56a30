// SPDX-License-Identifier: GPL-3.0-or-later
// The demuxers a session opens after the first one take the format the
// first one probed (and, for MP4, the streams' parameters), and see the same
// streams and the same packets.

#include "input_probe.h"
#include "media_input.h"
#include "test_support.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a demuxer tells about one stream once its streams are probed.
struct StreamFacts
{
    int codecId, width, height, format, videoDelay, sampleRate, extradataSize;
    AVRational timeBase, frameRate, averageRate;
    int64_t startTime, duration;
    bool operator==(const StreamFacts &o) const
    {
        return codecId == o.codecId && width == o.width && height == o.height && format == o.format
            && videoDelay == o.videoDelay && sampleRate == o.sampleRate
            && extradataSize == o.extradataSize && same(timeBase, o.timeBase)
            && same(frameRate, o.frameRate) && same(averageRate, o.averageRate)
            && startTime == o.startTime && duration == o.duration;
    }
    // The same fraction, written the same way (0/0 included, which
    // av_cmp_q calls incomparable).
    static bool same(AVRational a, AVRational b) { return a.num == b.num && a.den == b.den; }
};

struct PacketFacts
{
    int stream, size, flags;
    int64_t pts, dts, pos, duration;
    bool operator==(const PacketFacts &o) const
    {
        return stream == o.stream && size == o.size && flags == o.flags && pts == o.pts
            && dts == o.dts && pos == o.pos && duration == o.duration;
    }
};

// The streams and the packets one demuxer over `file` gives.
struct DemuxerFacts
{
    const AVInputFormat *format = nullptr;
    int64_t startTime = 0, duration = 0;
    std::vector<StreamFacts> streams;
    std::vector<PacketFacts> packets;
};

// Enough packets to pass the ones the stream probe buffered.
constexpr int packetsCompared = 400;

DemuxerFacts factsOf(const media::MovieFilePtr &file)
{
    media::Interrupter interrupter;
    media::FormatPtr fmt = media::openInput(file, &interrupter);
    DemuxerFacts facts;
    facts.format = fmt->iformat;
    facts.startTime = fmt->start_time;
    facts.duration = fmt->duration;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream *st = fmt->streams[i];
        const AVCodecParameters *par = st->codecpar;
        facts.streams.push_back({ par->codec_id, par->width, par->height, par->format,
            par->video_delay, par->sample_rate, par->extradata_size, st->time_base,
            st->r_frame_rate, st->avg_frame_rate, st->start_time, st->duration });
    }
    media::PacketPtr pkt = media::makePacket();
    for (int n = 0; n < packetsCompared && av_read_frame(fmt.get(), pkt.get()) >= 0; ++n) {
        facts.packets.push_back({ pkt->stream_index, pkt->size, pkt->flags, pkt->pts, pkt->dts,
            pkt->pos, pkt->duration });
        av_packet_unref(pkt.get());
    }
    return facts;
}

struct Clip
{
    const char *file;
    // A later demuxer takes the streams' parameters instead of probing them.
    bool streamsHanded;
};

// One clip of each container whose demuxer finds its streams its own way
// (from a header, from the packets, from a raw stream), and MP4s of every
// kind the tests make.
// clang-format off
const Clip clips[] = {
    { "clip.mp4",            true  },
    { "h264_bframes.mp4",    true  },
    { "hevc.mp4",            true  },
    { "editlist.mp4",        true  },
    { "faststart.mp4",       true  },
    { "intra_refresh.mp4",   true  },
    { "gaps.mp4",            true  },
    { "audio_only.m4a",      true  },
    { "damaged_first_key.mp4", true },
    { "vfr.mkv",             false },
    { "vp9.webm",            false },
    { "mpeg2.mpg",           false },
    { "plain.ts",            true  },
    { "interlaced.ts",       true  },
    { "mpeg4_bframes.avi",   true  },
    { "realvideo.rm",        true  },
    { "hevc.ts",             true  },
    { "open_gop.ts",         true  },
    { "intra_refresh.ts",    true  },
    { "dropped_run_45.ts",   true  },
    { "joined.ts",           true  },
    { "dropped.avi",         true  },
    { "xvid_packed.avi",     true  },
    { "mjpeg.avi",           true  },
    { "h264_flipped.mkv",    false },
    { "joined.mpg",          false },
};
// clang-format on

void PrintTo(const Clip &clip, std::ostream *os)
{
    *os << clip.file;
}

class LaterOpens : public ::testing::TestWithParam<Clip>
{
};

TEST_P(LaterOpens, TakeTheFirstProbeAndSeeTheSameFile)
{
    const media::MovieFilePtr file = media::MovieFile::open(fixture(GetParam().file));
    ASSERT_EQ(file->probedFormat(), nullptr);
    const DemuxerFacts first = factsOf(file);
    ASSERT_NE(first.format, nullptr);
    EXPECT_EQ(file->probedFormat(), first.format);
    EXPECT_EQ(file->probe()->handsStreams(), GetParam().streamsHanded);
    ASSERT_FALSE(first.packets.empty());
    for (int later = 0; later < 2; ++later) {
        const DemuxerFacts again = factsOf(file);
        EXPECT_EQ(again.format, first.format);
        EXPECT_EQ(again.startTime, first.startTime);
        EXPECT_EQ(again.duration, first.duration);
        EXPECT_TRUE(again.streams == first.streams) << "the streams differ";
        ASSERT_EQ(again.packets.size(), first.packets.size());
        for (size_t k = 0; k < first.packets.size(); ++k)
            ASSERT_TRUE(again.packets[k] == first.packets[k]) << "packet " << k << " differs";
    }
}

// Demuxers opened at the same moment (the index and the reader do) see what
// one opened alone sees, whichever of them probes and whichever waits.
TEST_P(LaterOpens, OpenedAtOnceSeeTheSameFile)
{
    const DemuxerFacts alone = factsOf(media::MovieFile::open(fixture(GetParam().file)));
    const media::MovieFilePtr file = media::MovieFile::open(fixture(GetParam().file));
    std::vector<std::future<DemuxerFacts>> opens;
    for (int k = 0; k < 3; ++k)
        opens.push_back(std::async(std::launch::async, [&file] { return factsOf(file); }));
    for (std::future<DemuxerFacts> &open : opens) {
        const DemuxerFacts facts = open.get();
        EXPECT_TRUE(facts.streams == alone.streams) << "the streams differ";
        ASSERT_EQ(facts.packets.size(), alone.packets.size());
        for (size_t k = 0; k < alone.packets.size(); ++k)
            ASSERT_TRUE(facts.packets[k] == alone.packets[k]) << "packet " << k << " differs";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, LaterOpens, ::testing::ValuesIn(clips), [](const ::testing::TestParamInfo<Clip> &info) {
        std::string name = info.param.file;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// One demuxer at a time holds a file's stream probe: a second waits until
// the first lets go, and gives up when it is told to stop.
TEST(StreamProbeClaim, OneAtATime)
{
    const media::MovieFilePtr file = media::MovieFile::open(fixture("plain.ts"));
    const auto never = [] { return false; };
    ASSERT_TRUE(file->claimStreamProbe(never));
    std::atomic<bool> second { false };
    std::thread waiter([&] {
        if (file->claimStreamProbe(never)) {
            second = true;
            file->releaseStreamProbe();
        }
    });
    // A second claim that did not wait would be through by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second) << "a second claim went through while the first was held";
    file->releaseStreamProbe();
    EXPECT_TRUE(qdv::test::waitUntil([&] { return second.load(); }));
    waiter.join();

    ASSERT_TRUE(file->claimStreamProbe(never));
    EXPECT_FALSE(file->claimStreamProbe([] { return true; }));
    file->releaseStreamProbe();
}

} // namespace
