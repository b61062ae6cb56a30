// SPDX-License-Identifier: GPL-3.0-or-later
// A file cut short while it is open, on the real player in the real windows,
// offscreen: one box says so for each clip opened, timed stepping waits while
// the box is open and goes on to its end after it, and the frames before the
// cut are shown as before.
#include "controller.h"
#include "display.h"
#include "message_box.h"
#include "shown_frame.h"
#include "video_frame.h"
#include "video_player.h"
#include "wait_until.h"
#include "window_test_fixture.h"
#include "windows.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace qdv;
using qdv::test::stuckMs;

namespace {

// How long a test looks, with a box open, for a tick that should not come.
constexpr int lookMs = 100;
// The clip cut in half: 600 frames of 320×240.
const QString kClip = QStringLiteral("plain.ts");

} // namespace

class TestChangedFile : public test::WindowTest
{
    Q_OBJECT
public:
    TestChangedFile()
        : WindowTest({ .statusPoll = true, .display = false, .realPlayer = true })
    {
    }

private slots:
    void saysOncePerClipAndGoesOn_data();
    void saysOncePerClipAndGoesOn();

private:
    void setUp() override;
    void open(const QString &path);
    void stepToTheEnd(bool timed);

    bool m_tickedUnderBox = false;
    VideoPlayer *m_player = nullptr;
};

void TestChangedFile::setUp()
{
    m_tickedUnderBox = false;
    // A box looks for a while whether timed stepping moves the slider under
    // it (a real box runs the event loop), then answers.
    env().duringMessage = [this](const QString &) {
        const int before = c->Slider1->value();
        const int max = c->Slider1->maximum();
        QTest::qWait(lookMs);
        // A shorter clip found meanwhile clamps the slider: no tick did that.
        m_tickedUnderBox
            = m_tickedUnderBox || (c->Slider1->value() != before && c->Slider1->maximum() == max);
    };
    c->show();
    m_player = dynamic_cast<VideoPlayer *>(&test::wmp().MediaPlayer1());
    QVERIFY(m_player);
}

void TestChangedFile::open(const QString &path)
{
    c->openChosenFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(c->nextf->isEnabled() && m_player->frameOnScreen(), stuckMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        c->Slider1->maximum() == int(std::lround(m_player->selectionEnd())), stuckMs);
}

// Timed stepping one frame a millisecond until it ends at the end of the
// clip, or ">" in steps of 25 frames up to the last step that stays in it.
void TestChangedFile::stepToTheEnd(bool timed)
{
    if (timed) {
        c->changeapart->setText(QStringLiteral("1"));
        c->timerint->setText(QStringLiteral("1"));
        c->timerplay_Click();
        QVERIFY(c->Timer1.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!c->Timer1.isActive(), stuckMs);
        return;
    }
    c->changeapart->setText(QStringLiteral("25"));
    while (c->Slider1->value() + 2 * 25 <= c->Slider1->maximum()) {
        c->nextf_Click();
        QCoreApplication::processEvents();
    }
}

void TestChangedFile::saysOncePerClipAndGoesOn_data()
{
    QTest::addColumn<bool>("timed");
    QTest::newRow("timed stepping") << true;
    QTest::newRow("steps") << false;
}

void TestChangedFile::saysOncePerClipAndGoesOn()
{
    QFETCH(bool, timed);
    const QString source = QString::fromLocal8Bit(qgetenv("QDV_FIXTURE_DIR")) + '/' + kClip;
    QTemporaryDir dir;
    QStringList expected;
    // Two clips one after the other: each is told of once.
    for (const QString &name : { QStringLiteral("first.ts"), QStringLiteral("second.ts") }) {
        const QString path = dir.filePath(name);
        QVERIFY(QFile::copy(source, path));
        open(path);
        QCOMPARE(env().messages, expected);
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), QFileInfo(path).size() / 2), 0);
        stepToTheEnd(timed);
        expected << name + QStringLiteral(" changed while it was read");
        if (timed)
            expected << QStringLiteral("end of file!");
        QTRY_COMPARE_WITH_TIMEOUT(env().messages, expected, stuckMs);
        QVERIFY(!m_tickedUnderBox);
        if (timed) {
            // It ended as at any clip's end: at frame 0, which is still there.
            QCOMPARE(c->Slider1->value(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(
                m_player->frameOnScreen() && m_player->frameOnScreen()->index() == 0, stuckMs);
            QCOMPARE(shownFrameCode(m_player->surface()), 0);
        }
        // Stepping goes on before the cut, and says nothing more.
        c->Slider1->setValue(10);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_player->frameOnScreen() && m_player->frameOnScreen()->index() == 10, stuckMs);
        QCOMPARE(shownFrameCode(m_player->surface()), 10);
        QCOMPARE(env().messages, expected);
    }
}

QTEST_MAIN(TestChangedFile)
#include "tst_changed_file.moc"
