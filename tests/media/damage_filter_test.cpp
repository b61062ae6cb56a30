// SPDX-License-Identifier: GPL-3.0-or-later
// When a clean B-frame is handed out: at once where the picture after it
// that it refers to is decoded and nothing was reported, else only once that
// picture shows whether the damage spreads back to it.

#include "damage_filter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using media::AvFramePtr;
using media::DamageFilter;

AvFramePtr picture(AVPictureType type, bool damaged = false)
{
    AvFramePtr f = media::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = f->height = 16;
    EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    f->pict_type = type;
    f->decode_error_flags = damaged ? FF_DECODE_ERROR_INVALID_BITSTREAM : 0;
    return f;
}

// The slots the filter has decided so far, in order, and which of them show
// their own picture (not a repeat of an earlier one).
struct Decided
{
    std::vector<int64_t> ids;
    std::vector<bool> own;
};

Decided popAll(DamageFilter &filter)
{
    Decided out;
    int64_t id = 0;
    AvFramePtr shown;
    while (filter.pop(&id, &shown)) {
        out.ids.push_back(id);
        out.own.push_back(shown && shown->pict_type != AV_PICTURE_TYPE_NONE);
    }
    return out;
}

TEST(BFrameDecidedAtOnce, OnlyWhereItsForwardReferenceIsDecodedAndReportedFirst)
{
    struct Case
    {
        AVCodecID codec;
        bool frameThreads, reported, atOnce;
    };
    // clang-format off
    const Case cases[] = {
        { AV_CODEC_ID_MPEG2VIDEO, false, false, true  },
        { AV_CODEC_ID_MPEG1VIDEO, false, false, true  },
        { AV_CODEC_ID_MPEG4,      false, false, true  },
        { AV_CODEC_ID_MPEG2VIDEO, false, true,  false }, // damage reported in the run
        { AV_CODEC_ID_MPEG4,      true,  false, false }, // frame threads report late
        { AV_CODEC_ID_H264,       false, false, false }, // may refer to pictures not yet decoded
        { AV_CODEC_ID_HEVC,       false, false, false }, // reports no damage at all
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(media::bFrameDecidedAtOnce(c.codec, c.frameThreads, c.reported), c.atOnce)
            << avcodec_get_name(c.codec) << ", frame threads " << c.frameThreads << ", reported "
            << c.reported;
    }
}

TEST(DamageFilter, CleanBFrameComesOutAtOnceOnlyWhenWhatFollowsIsKnownClean)
{
    struct Case
    {
        const char *what;
        bool knownClean; // for the B-frames 1 and 2
        bool anchorDamaged; // P-frame 3, which 1 and 2 refer to
        std::vector<int64_t> afterB2; // decided once frame 2 is pushed
        std::vector<bool> ownAtEnd; // slots 0-3 show their own picture
    };
    const Case cases[] = {
        { "known clean", true, false, { 0, 1, 2 }, { true, true, true, true } },
        { "not known", false, false, { 0 }, { true, true, true, true } },
        // Held, the B-frames show the last clean picture when their reference is damaged.
        { "not known, damaged reference", false, true, { 0 }, { true, false, false, false } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DamageFilter filter;
        filter.reset();
        filter.push(0, picture(AV_PICTURE_TYPE_I), true, true, c.knownClean);
        filter.push(1, picture(AV_PICTURE_TYPE_B), false, false, c.knownClean);
        filter.push(2, picture(AV_PICTURE_TYPE_B), false, false, c.knownClean);
        Decided early = popAll(filter);
        EXPECT_EQ(early.ids, c.afterB2);
        filter.push(3, picture(AV_PICTURE_TYPE_P, c.anchorDamaged), false, true, c.knownClean);
        filter.flush();
        Decided rest = popAll(filter);
        std::vector<int64_t> ids = early.ids;
        std::vector<bool> own = early.own;
        ids.insert(ids.end(), rest.ids.begin(), rest.ids.end());
        own.insert(own.end(), rest.own.begin(), rest.own.end());
        EXPECT_EQ(ids, (std::vector<int64_t> { 0, 1, 2, 3 }));
        EXPECT_EQ(own, c.ownAtEnd);
    }
}

TEST(DamageFilter, BFrameKnownCleanStillWaitsBehindOneHeld)
{
    // Slots go out in order: a B-frame decided at once never passes one held.
    DamageFilter filter;
    filter.reset();
    filter.push(0, picture(AV_PICTURE_TYPE_I), true, true, false);
    filter.push(1, picture(AV_PICTURE_TYPE_B), false, false, false);
    filter.push(2, picture(AV_PICTURE_TYPE_B), false, false, true);
    EXPECT_EQ(popAll(filter).ids, (std::vector<int64_t> { 0 }));
    filter.push(3, picture(AV_PICTURE_TYPE_P), false, true, true);
    EXPECT_EQ(popAll(filter).ids, (std::vector<int64_t> { 1, 2, 3 }));
}

} // namespace
