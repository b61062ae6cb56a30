// SPDX-License-Identifier: GPL-3.0-or-later
// The mailbox between the engine's threads and the UI thread on its own: a frame of
// stepping waits for the picture before it to be painted, and nothing else waits.
#include "frame_mailbox.h"

#include <QtTest>

#include <chrono>
#include <future>

using namespace std::chrono_literals;

namespace {

// A bound no test reaches unless the mailbox waits where it must not.
constexpr auto neverReached = std::chrono::hours(1);
// How long a post that must return at once is given (generous for a loaded machine).
constexpr auto returnsWithin = 30s;

media::FramePtr frame(int64_t n)
{
    return std::make_shared<const media::VideoFrame>(nullptr, n, 0.0);
}

} // namespace

class FrameMailboxTest : public QObject
{
    Q_OBJECT
private slots:
    void aFrameOfSteppingWaitsForThePaintBefore();
    void otherPostsReturnAtOnce_data();
    void otherPostsReturnAtOnce();
};

void FrameMailboxTest::aFrameOfSteppingWaitsForThePaintBefore()
{
    qdv::FrameMailbox box(neverReached);
    QVERIFY(box.post(frame(1), 1, true));
    QCOMPARE(box.take().frame->index(), 1);
    // Frame 1's picture is not painted yet: frame 2 waits for it.
    auto posting = std::async(std::launch::async, [&] { return box.post(frame(2), 2, true); });
    QTRY_COMPARE_WITH_TIMEOUT(box.waiting(), 1, 30000);
    QVERIFY(!box.take().frame);
    box.pictureDone();
    QCOMPARE(posting.wait_for(returnsWithin), std::future_status::ready);
    QVERIFY(posting.get());
    const qdv::FrameMailbox::Taken taken = box.take();
    QVERIFY(taken.frame);
    QCOMPARE(taken.frame->index(), 2);
    QCOMPARE(taken.serial, uint64_t(2));
    QCOMPARE(box.superseded(), int64_t(0));
}

void FrameMailboxTest::otherPostsReturnAtOnce_data()
{
    QTest::addColumn<bool>("afterPaint"); // the second post's
    QTest::addColumn<bool>("painted"); // the first frame's picture was painted
    QTest::addColumn<bool>("cleared"); // the mailbox was cleared (a clip closed)
    QTest::addColumn<int>("waitMs"); // the mailbox's bound of a wait
    // clang-format off
    QTest::newRow("playback, a picture not yet painted") << false << false << false << 3600000;
    QTest::newRow("stepping, the picture painted")       << true  << true  << false << 3600000;
    QTest::newRow("stepping, the clip closed")           << true  << false << true  << 3600000;
    QTest::newRow("stepping, the paint never comes")     << true  << false << false << 10;
    // clang-format on
}

void FrameMailboxTest::otherPostsReturnAtOnce()
{
    QFETCH(bool, afterPaint);
    QFETCH(bool, painted);
    QFETCH(bool, cleared);
    QFETCH(int, waitMs);
    qdv::FrameMailbox box { std::chrono::milliseconds(waitMs) };
    QVERIFY(box.post(frame(1), 1, true));
    box.take();
    if (painted)
        box.pictureDone();
    if (cleared)
        box.clear();
    auto posting
        = std::async(std::launch::async, [&] { return box.post(frame(2), 2, afterPaint); });
    QCOMPARE(posting.wait_for(returnsWithin), std::future_status::ready);
    QVERIFY(posting.get());
    QCOMPARE(box.take().frame->index(), 2);
}

QTEST_GUILESS_MAIN(FrameMailboxTest)
#include "tst_frame_mailbox.moc"
