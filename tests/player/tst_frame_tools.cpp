// SPDX-License-Identifier: GPL-3.0-or-later
// The frame tools on the real player, in the real windows, offscreen: the
// saved PNG against qdvtool grab, the control bar's description of the frame,
// the slider's live drag, the list of gaps, and repeats judged on clips made
// both ways (a repeat coded again on a keyframe; a pan and a noisy still).
#include "controller.h"
#include "display.h"
#include "frame_gaps.h"
#include "frame_saving.h"
#include "gaps_window.h"
#include "message_box.h"
#include "video_frame.h"
#include "video_player.h"
#include "wait_until.h"
#include "window_test_fixture.h"
#include "windows.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace qdv;
using qdv::test::stuckMs;

namespace {

// A whole clip scanned for gaps (here or by qdvtool), not one state reached:
// a few times the bound of one.
constexpr int scanWaitMs = 4 * stuckMs;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFrameTools : public test::WindowTest
{
    Q_OBJECT
public:
    TestFrameTools()
        : WindowTest({ .statusPoll = true, .display = false, .realPlayer = true })
    {
    }

private slots:
    void initTestCase();
    void savedPngIsWhatGrabWrites();
    void failedSaveSaysWhy();
    void copiesFrameAndPosition();
    void controlBarDescribesTheFrame_data();
    void controlBarDescribesTheFrame();
    void dragShowsPassedFramesAndLandsOnRelease();
    void gapsWindowListsTheToolsRowsAndGoesToThem();
    void repeatsAreJudgedAsAPersonWould_data();
    void repeatsAreJudgedAsAPersonWould();

private:
    void setUp() override;
    void tearDown() override;
    QString clip(const QString &name) const { return m_fixtures.filePath(name); }
    void open(const QString &path);
    bool goTo(int frame); // as a drag of the slider there
    bool waitShown(qint64 frame);
    QStringList toolGaps(const QString &path);
    QAction *menuAction(const char *name);

    QDir m_fixtures;
    VideoPlayer *m_player = nullptr;
};

void TestFrameTools::initTestCase()
{
    m_fixtures = QDir(qEnvironmentVariable("QDV_FIXTURE_DIR"));
    QVERIFY2(m_fixtures.exists("gaps.mp4"), "the fixtures have not been generated");
}

// The controller on screen before the display window is made, as at start-up.
void TestFrameTools::setUp()
{
    c->show();
    m_player = dynamic_cast<VideoPlayer *>(&test::wmp().MediaPlayer1());
    QVERIFY(m_player);
}

void TestFrameTools::tearDown()
{
    frame_saving::setSaveDialog({});
}

void TestFrameTools::open(const QString &path)
{
    c->openChosenFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(c->nextf->isEnabled() && m_player->frameOnScreen(), stuckMs);
    // The status poll gives the slider the clip's length (until then it has
    // the design's).
    QTRY_VERIFY_WITH_TIMEOUT(
        c->Slider1->maximum() == int(std::lround(m_player->selectionEnd())), stuckMs);
}

bool TestFrameTools::goTo(int frame)
{
    c->Slider1->setValue(frame);
    c->Slider1_Click();
    if (waitShown(frame))
        return true;
    const media::FramePtr shown = m_player->frameOnScreen();
    qWarning("went to %d: slider %d of %d, text %s, position %g, shown %lld", frame,
        c->Slider1->value(), c->Slider1->maximum(), qPrintable(c->slidervalue->text()),
        m_player->currentPosition(), shown ? (long long)shown->index() : -1LL);
    return false;
}

bool TestFrameTools::waitShown(qint64 frame)
{
    return test::waitUntil([&] {
        const media::FramePtr f = m_player->frameOnScreen();
        return f && f->index() == frame;
    });
}

QStringList TestFrameTools::toolGaps(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral(QDV_TOOL), { "frames", "--gaps", path });
    if (!tool.waitForFinished(scanWaitMs) || tool.exitCode() != 0)
        return { "qdvtool failed" };
    QStringList rows
        = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    rows.removeFirst(); // the header
    return rows;
}

QAction *TestFrameTools::menuAction(const char *name)
{
    return test::wmp().frameMenu().findChild<QAction *>(QLatin1String(name));
}

// The same bytes as the tool's for that frame, under the offered name.
void TestFrameTools::savedPngIsWhatGrabWrites()
{
    open(clip("h264_bframes.mp4"));
    QVERIFY(goTo(17));
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.png"), grabbed = dir.filePath("grabbed.png");
    QString offered;
    frame_saving::setSaveDialog([&](QWidget *, const QString &suggested) {
        offered = suggested;
        return std::optional<QString>(saved);
    });
    menuAction("saveFrame")->trigger();
    QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("h264_bframes_000017.png"));
    QCOMPARE(env().messages, QStringList());
    QCOMPARE(QProcess::execute(QStringLiteral(QDV_TOOL),
                 { "grab", clip("h264_bframes.mp4"), "--frame", "17", "-o", grabbed }),
        0);
    const QByteArray png = fileBytes(saved);
    QVERIFY(png.startsWith("\x89PNG"));
    QVERIFY(png == fileBytes(grabbed));
    const QImage picture = QImage::fromData(png);
    QCOMPARE(picture.size(), QSize(320, 240)); // the clip's own size, not the view's
    // The next save is offered in the folder used last.
    QVERIFY(goTo(18));
    menuAction("saveFrame")->trigger();
    QCOMPARE(offered, QDir(dir.path()).filePath("h264_bframes_000018.png"));
}

void TestFrameTools::failedSaveSaysWhy()
{
    open(clip("h264_bframes.mp4"));
    QTemporaryDir dir;
    const QString target = dir.filePath("no such folder/frame.png");
    frame_saving::setSaveDialog(
        [&](QWidget *, const QString &) { return std::optional<QString>(target); });
    menuAction("saveFrame")->trigger();
    QCOMPARE(env().messages.size(), 1);
    QVERIFY2(
        env().messages[0].startsWith("cannot save frame.png: ") && env().messages[0].size() > 23,
        qPrintable(env().messages[0]));
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestFrameTools::copiesFrameAndPosition()
{
    open(clip("h264_bframes.mp4"));
    QVERIFY2(goTo(23),
        qPrintable(QStringLiteral("slider %1 max %2 text %3 shown %4")
                       .arg(c->Slider1->value())
                       .arg(c->Slider1->maximum())
                       .arg(c->slidervalue->text())
                       .arg(m_player->frameOnScreen()->index())));
    menuAction("copyPosition")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("23 00:00:00.920"));
    menuAction("copyFrame")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QTemporaryDir dir;
    QCOMPARE(frame_saving::writePng(*m_player->frameOnScreen(), dir.filePath("f.png")), QString());
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
        QImage(dir.filePath("f.png")).convertToFormat(QImage::Format_RGB32));
}

// Frames reached stepping forward, as the mark of a repeat needs the frame before.
void TestFrameTools::controlBarDescribesTheFrame_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("details");
    QTest::newRow("a start point") << "h264_bframes.mp4" << 0 << "00:00:00.000  key";
    QTest::newRow("a P-frame") << "h264_bframes.mp4" << 2 << "00:00:00.080  P";
    QTest::newRow("a B-frame") << "h264_bframes.mp4" << 3 << "00:00:00.120  B";
    QTest::newRow("after the gap") << "gaps.mp4" << 40 << "00:00:01.800  P  gap";
    QTest::newRow("a repeat") << "gaps.mp4" << 66 << "00:00:02.840  P  repeat";
    QTest::newRow("a repeat coded again on a keyframe")
        << "judge/repeat_on_keyframe.mp4" << 40 << "00:00:01.600  key  repeat";
    QTest::newRow("a pan is no repeat") << "judge/pan.mp4" << 40 << "00:00:01.600  P";
}

void TestFrameTools::controlBarDescribesTheFrame()
{
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(QString, details);
    open(clip(file));
    QVERIFY(goTo(std::max(0, frame - 1)));
    if (frame > 0) {
        c->nextf_Click();
        QVERIFY(waitShown(frame));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_player->frameDetails(), details, stuckMs);
}

// Each position the thumb reaches is asked for; what is painted meanwhile is
// always the exact frame of one of them, and the release lands on its own.
void TestFrameTools::dragShowsPassedFramesAndLandsOnRelease()
{
    open(clip("long_gop.mp4"));
    QVERIFY(goTo(5));
    QSet<qint64> passed { 5 };
    QList<qint64> painted;
    connect(m_player, &VideoPlayer::framePainted, this, [&](qint64 index) { painted << index; });
    test::wmp().show();
    c->Slider1->setSliderDown(true);
    for (int at = 10; at <= 250; at += 12) {
        passed.insert(at);
        c->Slider1->setSliderPosition(at);
        QTest::qWait(20);
    }
    c->Slider1->setSliderPosition(311);
    passed.insert(311);
    c->Slider1->setSliderDown(false);
    QCOMPARE(c->Slider1->value(), 311);
    QVERIFY(waitShown(311));
    QTRY_VERIFY_WITH_TIMEOUT(painted.contains(311), stuckMs);
    for (qint64 index : painted)
        QVERIFY2(passed.contains(index), qPrintable(QString::number(index)));
    QVERIFY(painted.size() > 2); // pictures came while the thumb moved
}

void TestFrameTools::gapsWindowListsTheToolsRowsAndGoesToThem()
{
    open(clip("gaps.mp4"));
    menuAction("showGaps")->trigger();
    QVERIFY(windows::gapsExists());
    GapsWindow &list = test::gaps();
    // Stepping goes on while the list is made.
    c->nextf_Click();
    QVERIFY(waitShown(1));
    QTRY_VERIFY_WITH_TIMEOUT(!list.scanning(), scanWaitMs);
    QVERIFY(list.progress()->isHidden());
    QStringList rows;
    for (int i = 0; i < list.list()->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column = 0; column < list.list()->columnCount(); ++column)
            cells << list.list()->topLevelItem(i)->text(column);
        rows << cells.join(',');
    }
    QCOMPARE(rows, toolGaps(clip("gaps.mp4")));
    QCOMPARE(rows.size(), 2);
    // The drop's frame is the one after the missing frames, a repeat's its first repeat.
    list.goToRow(0);
    QVERIFY(waitShown(rows[0].section(',', 2, 2).toInt()));
    QCOMPARE(c->Slider1->value(), rows[0].section(',', 2, 2).toInt());
    list.goToRow(1);
    QVERIFY(waitShown(rows[1].section(',', 1, 1).toInt() + 1));
}

void TestFrameTools::repeatsAreJudgedAsAPersonWould_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a repeat coded again on a keyframe")
        << "judge/repeat_on_keyframe.mp4" << QStringList { "duplicate,39,40,1.560000,0.040000,1" };
    QTest::newRow("a slow pan") << "judge/pan.mp4" << QStringList();
    QTest::newRow("a still scene with sensor noise") << "judge/noisy_still.mp4" << QStringList();
}

void TestFrameTools::repeatsAreJudgedAsAPersonWould()
{
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QCOMPARE(toolGaps(clip(file)), rows);
    if (rows.isEmpty())
        return;
    // Not the same bytes: the encoder coded the repeated picture again.
    open(clip(file));
    QVERIFY(goTo(39));
    const media::FramePtr before = m_player->frameOnScreen();
    QVERIFY(goTo(40));
    const media::FramePtr repeat = m_player->frameOnScreen();
    QVERIFY(media::pictureChange(*before, *repeat) > 0);
    QVERIFY(media::repeatsPicture(*before, *repeat));
}

QTEST_MAIN(TestFrameTools)
#include "tst_frame_tools.moc"
