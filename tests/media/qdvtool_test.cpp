// SPDX-License-Identifier: GPL-3.0-or-later
// qdvtool as scripts use it: output, exit status and messages.

#include "json_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    const std::string facts
        = "{\"frames\": 100, \"duration\": 4.000000, \"fps\": 25, \"width\": 320, "
          "\"height\": 240, \"codec\": \"h264\", \"audio\": true, \"index_ms\": ";
    ASSERT_EQ(r.out.substr(0, facts.size()), facts);
    // Then the milliseconds from open() to the index's own end, to open()'s
    // return and to both: the index is published only once both are done.
    // (Read with sscanf: std::regex trips GCC's uninitialised-use warning
    // in the sanitizer builds.)
    const std::string times = r.out.substr(facts.size());
    double index = -1, open = -1, ready = -1;
    int end = 0;
    ASSERT_EQ(std::sscanf(times.c_str(), "%lf, \"open_ms\": %lf, \"ready_ms\": %lf}\n%n", &index,
                  &open, &ready, &end),
        3)
        << times;
    EXPECT_EQ(size_t(end), times.size()) << times;
    EXPECT_GE(index, 0);
    EXPECT_GT(open, 0);
    EXPECT_LE(index, ready + 0.1);
    EXPECT_LE(open, ready + 0.1);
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
            "grab " + clip + " --frame 1 --time 2 -o a.png", "bench " + clip + " --steps -4",
            std::string("frames"), std::string("frames --hash"), "frames --bogus " + clip,
            "frames " + clip + " " + clip }) {
        ToolRun r = qdvtool(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("usage: qdvtool", 0), 0u) << args << ": " << r.err;
    }
}

TEST(Qdvtool, HelpAndVersionGoToStdoutWithStatusZero)
{
    struct Case
    {
        std::string args, begins;
    };
    for (const Case &c : std::vector<Case> { { "--help", "usage: qdvtool info FILE\n" },
             { "-h", "usage: qdvtool info FILE\n" },
             { "--version", std::string("qdvtool ") + QDV_VERSION + "\n" },
             { "info --help", "usage: qdvtool info FILE\n\n" },
             { "grab --help", "usage: qdvtool grab FILE (--frame N | --time T) -o OUT.png\n\n" },
             { "frames --help", "usage: qdvtool frames [--json] [--hash] [--gaps] FILE\n\n" },
             { "bench --help", "usage: qdvtool bench FILE [--steps N]" },
             // --help wins over what else is there, even a file that is missing
             { "info /no/such/file --help", "usage: qdvtool info FILE\n\n" } }) {
        ToolRun r = qdvtool(c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.out.rfind(c.begins, 0), 0u) << c.args << ": " << r.out;
        EXPECT_EQ(r.err, "") << c.args;
    }
}

TEST(Qdvtool, OptionsTakeTheirValuesInEitherForm)
{
    const std::string png = tempPath("forms.png");
    for (const std::string &args : { "grab --frame=7 --output=" + png + " " + fixture("clip.mp4"),
             "grab " + fixture("clip.mp4") + " -o " + png + " --frame 7" }) {
        std::remove(png.c_str());
        ToolRun r = qdvtool(args);
        ASSERT_EQ(r.status, 0) << args << ": " << r.err;
        EXPECT_EQ(codeOfPng(png), 7) << args;
    }
    std::remove(png.c_str());
}

TEST(Qdvtool, JsonTextIsValidJson)
{
    struct Case
    {
        std::string text, json;
    };
    for (const Case &c :
        std::vector<Case> { { "plain.mp4", "\"plain.mp4\"" }, { "a\"b\\c", "\"a\\\"b\\\\c\"" },
            { std::string("tab\tnew\nline\x01\x1f"), "\"tab\\tnew\\nline\\u0001\\u001f\"" },
            { "caf\xc3\xa9", "\"caf\xc3\xa9\"" },
            // a name that is no UTF-8 still gives valid JSON
            { "bad\xff", "\"bad\xef\xbf\xbd\"" } })
        EXPECT_EQ(jsonString(c.text), c.json) << c.text;
    EXPECT_EQ(jsonNumber(0.04, 6), "0.040000");
    EXPECT_EQ(jsonNumber(-1.5, 2), "-1.50");
    EXPECT_EQ(jsonNumber(std::nan(""), 6), "null");
    EXPECT_EQ(jsonNumber(HUGE_VAL, 6), "null");
    EXPECT_EQ(jsonNumber(-HUGE_VAL, 6), "null");
}

TEST(Qdvtool, BenchPrintsFigures)
{
    ToolRun r = qdvtool("bench " + fixture("h264_bframes.mp4") + " --steps 20 --jumps 5 --pace 1");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char *key : { "\"forward\": {\"median_ms\": ", "\"backward\": {", "\"random\": {",
             "\"p99_ms\": ", "\"peak_rss_mib\": ", "\"wrong\": 0",
             "\"cpu_s\": ", "\"decoder\": {\"threads\": ", "\"frames_from_start_median\": ",
             "\"to_decoder_median\": " })
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
    EXPECT_EQ(r.out.find("\"wrong\": 1"), std::string::npos) << r.out;
}

// Lines of text, without their ends.
std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> fieldsOf(const std::string &line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

// The per-frame checksums of ffmpeg's own sequential decode (framemd5).
std::vector<std::string> framemd5(const std::string &path)
{
    const std::string out = tempPath("framemd5");
    std::string cmd = "ffmpeg -nostdin -v error -i " + path + " -map 0:v:0 -f framemd5 " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> sums;
    for (const std::string &line : linesOf(slurp(out))) {
        if (!line.empty() && line[0] != '#')
            sums.push_back(line.substr(line.rfind(' ') + 1));
    }
    std::remove(out.c_str());
    return sums;
}

TEST(Qdvtool, FramesListsEveryFrameWithItsPicture)
{
    // MP4 by its packets, a program stream by decoding: the list is the
    // engine's numbering either way, and each picture is the one ffmpeg shows.
    for (const char *name : { "h264_bframes.mp4", "mpeg2.mpg" }) {
        const std::string path = fixture(name);
        ToolRun r = qdvtool("frames --hash " + path);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        std::vector<std::string> lines = linesOf(r.out);
        const std::vector<std::string> sums = framemd5(path);
        ASSERT_EQ(lines.size(), sums.size() + 1) << name;
        EXPECT_EQ(lines[0], "frame,time,duration,start,type,size,hash");
        media::Engine engine;
        engine.open(path);
        ASSERT_TRUE(engine.waitIndexComplete(stuckMs));
        int starts = 0;
        for (size_t n = 0; n < sums.size(); ++n) {
            std::vector<std::string> f = fieldsOf(lines[n + 1]);
            ASSERT_EQ(f.size(), 7u) << lines[n + 1];
            EXPECT_EQ(f[0], std::to_string(n));
            EXPECT_NEAR(std::stod(f[1]), engine.frameTime(int64_t(n)), 1e-6) << name << " " << n;
            EXPECT_GT(std::stod(f[2]), 0) << name << " " << n;
            if (f[3] == "1") {
                ++starts;
                EXPECT_EQ(f[4], "I") << name << ": a start point at frame " << n;
            }
            EXPECT_GT(std::stoi(f[5]), 0) << name << " " << n;
            EXPECT_EQ(f[6], sums[n]) << name << " frame " << n;
        }
        EXPECT_EQ(fieldsOf(lines[1])[3], "1") << name << ": frame 0 starts the clip";
        EXPECT_GE(starts, int(sums.size()) / 30) << name;
    }
}

TEST(Qdvtool, FramesAsJsonIsOneObjectAFrame)
{
    ToolRun r = qdvtool("frames --json " + fixture("clip.mp4"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines.front(), "[");
    EXPECT_EQ(lines.back(), "]");
    EXPECT_EQ(lines[1],
        "{\"frame\": 0, \"time\": 0.000000, \"duration\": 0.040000, \"start\": true, "
        "\"type\": \"I\", \"size\": "
            + fieldsOf(linesOf(qdvtool("frames " + fixture("clip.mp4")).out)[1])[5] + "},");
    EXPECT_EQ(
        lines[100].rfind("{\"frame\": 99, \"time\": 3.960000, \"duration\": 0.040000, ", 0), 0u)
        << lines[100];
    EXPECT_EQ(lines[100].back(), '}');
}

TEST(Qdvtool, GapsNameTheDroppedAndRepeatedFrames)
{
    // Five frames left out after frame 39; frames 65 to 67 repeat frame 64.
    ToolRun r = qdvtool("frames --gaps " + fixture("gaps.mp4"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "kind,from,to,time,seconds,frames\n"
        "drop,39,40,1.560000,0.240000,5\n"
        "duplicate,64,67,2.760000,0.120000,3\n");
    r = qdvtool("frames --json --gaps " + fixture("gaps.mp4"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
        "[\n"
        "{\"kind\": \"drop\", \"from\": 39, \"to\": 40, \"time\": 1.560000, \"seconds\": "
        "0.240000, \"frames\": 5},\n"
        "{\"kind\": \"duplicate\", \"from\": 64, \"to\": 67, \"time\": 2.760000, "
        "\"seconds\": 0.120000, \"frames\": 3}\n"
        "]\n");
    // A clean clip has neither.
    r = qdvtool("frames --gaps " + fixture("clip.mp4"));
    EXPECT_EQ(r.out, "kind,from,to,time,seconds,frames\n") << r.err;
}

} // namespace
