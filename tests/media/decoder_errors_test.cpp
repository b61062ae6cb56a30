// SPDX-License-Identifier: GPL-3.0-or-later
// What a video decoder's messages count as: errors and concealed pictures
// are damage; warnings and notes about the stream as a whole are not, so
// that a clean file is not sent to one-thread decoding by them.

#include "decoder_errors.h"

#include "av_ptr.h"

#include <gtest/gtest.h>

#include <ostream>

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct Message
{
    int level;
    // FFmpeg's own format of the message, with at most four int arguments.
    const char *format;
    bool damage;
};

// clang-format off
const Message messages[] = {
    { AV_LOG_ERROR,   "error while decoding MB %d %d, bytestream %d\n",            true  },
    { AV_LOG_ERROR,   "Could not find ref with POC %d\n",                         true  },
    { AV_LOG_FATAL,   "Invalid data found\n",                                    true  },
    { AV_LOG_INFO,    "concealing %d DC, %d AC, %d MV errors in %c frame\n",      true  },
    { AV_LOG_WARNING, "Increasing reorder buffer to %d\n",                        false },
    { AV_LOG_INFO,    "Video uses a non-standard and wasteful way to store "
                      "B-frames ('packed B-frames'). Consider using the "
                      "mpeg4_unpack_bframes bitstream filter without encoding "
                      "but stream copy to fix it.\n",                            false },
    { AV_LOG_WARNING, "Truncated VUI (%d)\n",                                     false },
    { AV_LOG_ERROR,   "mmco: unref short failure\n",                             false },
    { AV_LOG_ERROR,   "reference picture missing during reorder\n",              false },
    { AV_LOG_VERBOSE, "Invalid POC %d<%d\n",                                       false },
    { AV_LOG_DEBUG,   "Frame num gap %d %d\n",                                     false },
};
// clang-format on

void PrintTo(const Message &m, std::ostream *os)
{
    *os << "level " << m.level << ": " << m.format;
}

class DecoderMessages : public ::testing::TestWithParam<Message>
{
};

TEST_P(DecoderMessages, CountAsDamageOnlyWhenTheyReportIt)
{
    const Message &m = GetParam();
    media::DecoderErrors errors;
    media::CodecPtr ctx(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264)));
    ASSERT_TRUE(ctx);
    errors.watch(ctx.get());
    const int shown = av_log_get_level();
    av_log_set_level(AV_LOG_QUIET); // counted all the same, not printed
    // The counter tells messages apart by their format, as FFmpeg passes it.
    av_log(ctx.get(), m.level, m.format, 3, 4, 12, int('P'));
    av_log_set_level(shown);
    EXPECT_EQ(errors.count(), m.damage ? 1 : 0) << m.format;
}

INSTANTIATE_TEST_SUITE_P(Table, DecoderMessages, ::testing::ValuesIn(messages));

} // namespace
