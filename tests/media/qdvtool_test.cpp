// qdvtool as scripts use it: output, exit status and messages.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct ToolRun
{
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tempPath(const char *name)
{
    return ::testing::TempDir() + "qdvtool_test_" + std::to_string(getpid()) + "_" + name;
}

ToolRun qdvtool(const std::string &args)
{
    const std::string out = tempPath("out"), err = tempPath("err");
    std::string cmd = std::string(QDVTOOL_PATH) + " " + args + " >" + out + " 2>" + err;
    int raw = std::system(cmd.c_str());
    ToolRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// The frame number drawn into a PNG written by grab.
int codeOfPng(const std::string &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return -10;
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec *codec = avcodec_find_decoder(fmt->streams[0]->codecpar->codec_id);
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, fmt->streams[0]->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int code = -11;
    if (av_read_frame(fmt, pkt) >= 0 && avcodec_send_packet(dec, pkt) >= 0
        && avcodec_receive_frame(dec, frame) >= 0 && frame->format == AV_PIX_FMT_RGB24) {
        std::vector<unsigned char> bgra(size_t(frame->width) * frame->height * 4);
        for (int y = 0; y < frame->height; ++y) {
            for (int x = 0; x < frame->width; ++x) {
                const uint8_t *p = frame->data[0] + y * frame->linesize[0] + 3 * x;
                unsigned char *q = &bgra[(size_t(y) * frame->width + x) * 4];
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            }
        }
        code = qdvReadFrameCode(bgra.data(), frame->width, frame->height, frame->width * 4);
        if (frame->width != 320 || frame->height != 240)
            code = -12;
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return code;
}

TEST(Qdvtool, InfoPrintsOneJsonObject)
{
    ToolRun r = qdvtool("info " + fixture("clip.mp4"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "{\"frames\": 100, \"duration\": 4.000000, \"fps\": 25, \"width\": 320, "
        "\"height\": 240, \"codec\": \"h264\", \"audio\": true}\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(Qdvtool, GrabWritesThatExactFrame)
{
    const std::string png = tempPath("grab.png");
    struct Case
    {
        const char *file, *how;
        int code;
    } cases[] = {
        { "mpeg2.mpg", "--frame 42", 42 },
        { "vfr.mkv", "--frame 99", 99 },
        { "clip.mp4", "--time 1.0", 25 },
        { "clip.mp4", "--time 1.0399", 25 },
        { "clip.mp4", "--time 100", 99 },
    };
    for (const Case &c : cases) {
        ToolRun r = qdvtool("grab " + fixture(c.file) + " " + c.how + " -o " + png);
        EXPECT_EQ(r.status, 0) << c.file << " " << c.how << ": " << r.err;
        EXPECT_EQ(codeOfPng(png), c.code) << c.file << " " << c.how;
        std::remove(png.c_str());
    }
}

TEST(Qdvtool, RefusedFileIsOneLineAndStatusOne)
{
    for (const char *name : { "does_not_exist.mp4", "bad_random.mp4", "bad_playlist.mp4" }) {
        const std::string path = fixture(name);
        ToolRun r = qdvtool("info " + path);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err.rfind("qdvtool: cannot open " + path + ": ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    ToolRun r = qdvtool("grab " + fixture("clip.mp4") + " --frame 100 -o " + tempPath("x.png"));
    EXPECT_EQ(r.status, 1) << "a frame outside the clip";
}

TEST(Qdvtool, WrongArgumentsPrintUsageAndStatusTwo)
{
    const std::string clip = fixture("clip.mp4");
    for (const std::string &args :
        { std::string(""), std::string("info"), "frobnicate " + clip, "info " + clip + " extra",
            "grab " + clip + " --frame 3", "grab " + clip + " --frame x -o a.png",
            "grab " + clip + " --frame 1 --time 2 -o a.png", "bench " + clip + " --steps -4" }) {
        ToolRun r = qdvtool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("usage: qdvtool", 0), 0u) << args << ": " << r.err;
    }
}

TEST(Qdvtool, BenchPrintsFigures)
{
    ToolRun r = qdvtool("bench " + fixture("h264_bframes.mp4") + " --steps 20 --jumps 5 --pace 1");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char *key : { "\"forward\": {\"median_ms\": ", "\"backward\": {", "\"random\": {",
             "\"p99_ms\": ", "\"peak_rss_mib\": ", "\"wrong\": 0" })
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    EXPECT_EQ(r.out.find("\"wrong\": 1"), std::string::npos) << r.out;
}

} // namespace
