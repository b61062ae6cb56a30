// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding ahead while playing, on its own: how far ahead playback is, and
// which picture the reader decodes next on its way to the first missing frame.

#include "play_ahead.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayAhead, LeadCountsOnlyWhatTheReaderHasPassed)
{
    struct Case
    {
        int64_t next, firstMissing, readerLast, lead;
        const char *what;
    };
    const Case cases[] = {
        { 100, 113, 112, 12, "decoded in order: every cached frame counts" },
        { 100, 101, 100, 0, "only the frame due" },
        { 126, 189, 137, 11, "frames cached ahead of the reader count up to it" },
        { 176, 189, 137, -39, "the reader lags the frame due" },
        { 100, 113, 500, 12, "the reader is past the gap: a seek fills it" },
        { 100, 113, -1, -101, "just seeked, nothing decoded yet" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(media::playLead(c.next, c.firstMissing, c.readerLast), c.lead);
    }
}

TEST(PlayAhead, ReaderPassesCachedFramesOnePictureAtATime)
{
    struct Case
    {
        int64_t missing, readerLast, anchor;
        bool atEnd;
        int64_t until;
        const char *what;
    };
    const Case cases[] = {
        { 189, 137, 0, false, 138, "cached frames on the way: the reader's next picture" },
        { 113, 112, 0, false, 113, "the missing frame is the next one" },
        { 300, 137, 240, false, 240, "its start point is far ahead: the seek's first picture" },
        { 250, 235, 240, false, 236, "its start point is just ahead: decoding on is sooner" },
        { 189, 200, 0, false, 0, "the reader is past it: from its start point" },
        { 189, 137, 0, true, 0, "the reader is at the end of the file" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(media::nextPictureTowards(c.missing, c.readerLast, c.anchor, c.atEnd), c.until);
    }
}

} // namespace
