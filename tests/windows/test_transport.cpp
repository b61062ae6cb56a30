// SPDX-License-Identifier: GPL-3.0-or-later
// Transport pictures, opening a movie, the status poll, and the player's two
// notifications with the file-name display, on the player double.
#include "controller.h"
#include "display.h"
#include "twips.h"
#include "window_test_fixture.h"

#include <QTest>

using namespace qdv;
using namespace qdv::test;

// Drives the controller against a scripted player: a test sets the double's position, length,
// state or failures, triggers a handler, and compares the widgets and the recorded calls. Timer
// handlers are called directly, so no test waits for a real tick. File dialogs are replaced by
// backends that answer at once, and the player's notifications are raised with newStream() and
// endOfStream(). The refusal and failure tests check how far a handler got before it stopped, so
// the order of its reads and writes matters.
class TestTransport : public WindowTest
{
    Q_OBJECT
private slots:
    void pollCopiesReadoutsAndLength();
    void pollEndsAtFailingRead_data();
    void pollEndsAtFailingRead();
    void statusFromPlayState_data();
    void statusFromPlayState();
    void pollFitsDisplayWhileTicked();
    void transportClicks();
    void pictureBorderShowsPress();
    void openCancelChangesNothing();
    void openChosenFile();
    void openRefusedFileKeepsPath();
    void openThroughTheDialog_data();
    void openThroughTheDialog();
    void newClip();
    void newClipFailingInfo();
    void endOfPlayback();
    void showFileName_data();
    void showFileName();
};

void TestTransport::pollCopiesReadoutsAndLength()
{
    p->position = 12.5;
    p->length = 100.4;
    p->state = Player::Playing;
    c->Timer2_Timer();
    QCOMPARE(c->CurrentPosition->text(), QStringLiteral("12.5"));
    QCOMPARE(c->selectionend->text(), QStringLiteral("100.4"));
    // The slider takes whole numbers: 100.4 becomes 100, and the 250.5 further down becomes 250.
    QCOMPARE(c->Slider1->maximum(), 100); // the length text's Change handler
    QCOMPARE(c->Label2->text(), QStringLiteral("play"));
    // The length handler reads the player, not the text.
    p->length = 250.5;
    c->Timer2_Timer();
    QCOMPARE(c->Slider1->maximum(), 250);
}

// Rows follow the order in which the poll reads: position, length, size, state. Each readout is
// written before the next read, so a failing width still leaves 7 and 9 on show, while the status
// keeps its initial text.
void TestTransport::pollEndsAtFailingRead_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("status");
    QTest::newRow("position") << "currentPosition"
                              << "0"
                              << "0"
                              << "status";
    QTest::newRow("length") << "selectionEnd"
                            << "7"
                            << "0"
                            << "status";
    QTest::newRow("size") << "width"
                          << "7"
                          << "9"
                          << "status";
    QTest::newRow("state") << "playState"
                           << "7"
                           << "9"
                           << "status";
}

void TestTransport::pollEndsAtFailingRead()
{
    QFETCH(QString, failing);
    p->position = 7;
    p->length = 9;
    p->state = Player::Paused;
    // Only the named call fails; the reads before it still succeed.
    p->failing << failing;
    c->Timer2_Timer();
    QTEST(c->CurrentPosition->text(), "position");
    QTEST(c->selectionend->text(), "length");
    QTEST(c->Label2->text(), "status");
    // The next tick starts again from the top.
    p->failing.clear();
    c->Timer2_Timer();
    QCOMPARE(c->Label2->text(), QStringLiteral("pause"));
}

void TestTransport::statusFromPlayState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("status");
    QTest::newRow("paused") << 1 << "pause";
    QTest::newRow("playing") << 2 << "play";
    QTest::newRow("no clip") << 6 << "no file";
    QTest::newRow("stopped") << 0 << "stop";
    QTest::newRow("waiting") << 3 << "stop";
    // 70000 does not fit into 16 bits; it must end in "stop" and not in an overflow error or a
    // wrapped value.
    QTest::newRow("beyond 16 bits") << 70000 << "stop";
}

void TestTransport::statusFromPlayState()
{
    QFETCH(int, state);
    // Starts at "stop", so states 1, 2 and 6 have to replace the text, while 0, 3 and 70000 must
    // leave it reading the same.
    c->Label2->setText(QStringLiteral("stop"));
    p->state = state;
    c->Timer2_Timer();
    QTEST(c->Label2->text(), "status");
}

void TestTransport::pollFitsDisplayWhileTicked()
{
    DisplayWindow &d = test::wmp();
    p->widthTwips = 4801;
    p->heightTwips = 3803;
    c->Timer2_Timer();
    // The window is the clip plus a fixed margin of 300 by 698 twips: 4801 + 300 = 5101 and 3803 +
    // 698 = 4501.
    QCOMPARE(d.Width(), 4801.f + 300);
    QCOMPARE(d.Height(), 3803.f + 698);
    p->widthTwips = 4800;
    p->heightTwips = 3802;
    c->Timer2_Timer();
    // A hand resize is undone by the next tick.
    d.resize(200, 150);
    c->Timer2_Timer();
    QCOMPARE(d.Width(), 5100.f);
    QCOMPARE(d.Height(), 4500.f);
    // Cleared: the window keeps its size.
    c->dispstyle->setChecked(false);
    d.resize(200, 150);
    c->Timer2_Timer();
    QCOMPARE(d.size(), QSize(200, 150));
}

void TestTransport::transportClicks()
{
    c->Image3_Click();
    c->Image5_Click();
    c->Image4_Click();
    // A double click on the pause picture starts playback again, hence the second "play" in the
    // list.
    c->Image5_DblClick();
    QCOMPARE(p->calls, (QStringList { "play", "pause", "stop", "play" }));
    QCOMPARE(c->Label2->text(), QStringLiteral("play"));
    // A failing player call leaves the status line as it was.
    p->failAll = true;
    c->Image4_Click();
    QCOMPARE(c->Label2->text(), QStringLiteral("play"));
}

void TestTransport::pictureBorderShowsPress()
{
    c->show();
    // Any button draws the pressed border, but only a left click reaches the player; the right
    // button separates the two.
    QTest::mousePress(c->Image5, Qt::RightButton);
    QCOMPARE(c->Image5->borderStyle(), 1);
    QTest::mouseRelease(c->Image5, Qt::RightButton, {}, QPoint(-20, -20)); // released outside
    QCOMPARE(c->Image5->borderStyle(), 0);
    QVERIFY(p->calls.isEmpty());
    QTest::mouseClick(c->Image5, Qt::LeftButton);
    QCOMPARE(p->calls, QStringList { "pause" });
    // Disabled pictures do not react.
    c->Image3->setEnabled(false);
    QTest::mouseClick(c->Image3, Qt::LeftButton);
    // Still the one earlier "pause": the click on the disabled picture added nothing.
    QCOMPARE(p->calls, QStringList { "pause" });
}

void TestTransport::openCancelChangesNothing()
{
    // The backend copies the request out here, so it can be checked after the click has returned.
    CommonDialog::OpenRequest seen;
    CommonDialog::setBackends(
        [&](const CommonDialog::OpenRequest &r) {
            seen = r;
            // An empty optional stands for a cancelled dialog.
            return std::optional<QString>();
        },
        {});
    c->opendlg->click();
    QCOMPARE(seen.title, QStringLiteral("open file"));
    QCOMPARE(seen.nameFilters,
        (QStringList { "All(*.*) (*)", "MPG(*.mpg) (*.mpg)", "AVI(*.avi) (*.avi)" }));
    QVERIFY(seen.pathMustExist);
    QCOMPARE(c->dlgCommonDialog.Flags, 2054);
    QVERIFY(c->dlgCommonDialog.CancelError);
    // The box keeps its initial text; cancelling neither clears it nor reaches the player or the
    // display window.
    QCOMPARE(c->ofilename->text(), QStringLiteral("open file name"));
    QVERIFY(p->calls.isEmpty());
    QVERIFY(!test::wmp().isVisible());
}

void TestTransport::openChosenFile()
{
    CommonDialog::setBackends(
        [](const CommonDialog::OpenRequest &) {
            return std::optional<QString>("/home/u/clip.avi");
        },
        {});
    c->opendlg_Click();
    // The box holds the full path at this point; the short name comes with the new-stream
    // notification, which newClip() covers.
    QCOMPARE(c->ofilename->text(), QStringLiteral("/home/u/clip.avi"));
    QCOMPARE(p->calls, QStringList { "open /home/u/clip.avi" });
    QVERIFY(test::wmp().isVisible());
}

// The name box names the clip still open, with its path as the tool tip.
void TestTransport::openRefusedFileKeepsPath()
{
    CommonDialog::setBackends(
        [](const CommonDialog::OpenRequest &) { return std::optional<QString>("/tmp/none.mpg"); },
        {});
    // Path and a paused state together make up a clip that is already open, which the refused
    // choice must leave named in the box.
    p->path = QStringLiteral("/home/u/open.mpg");
    p->state = Player::Paused;
    p->failing << QStringLiteral("open");
    c->opendlg_Click();
    QCOMPARE(c->ofilename->text(), QStringLiteral("open.mpg"));
    QCOMPARE(c->ofilename->toolTip(), QStringLiteral("/home/u/open.mpg"));
    QVERIFY(!test::wmp().isVisible());
}

// A choice in the open dialog: a refused file says why in one line, and the
// name box names the clip still open ("no file" when no clip is left).
void TestTransport::openThroughTheDialog_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("refusal"); // empty: the player opens it
    QTest::addColumn<bool>("keepsClip");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("name");
    const int none = Player::NoClip, playing = Player::Playing;
    const QString notMovie = QStringLiteral("not a movie file of a supported format");
    QTest::newRow("a text file named .mp4")
        << "/m/notes.mp4" << notMovie << false << none << "cannot open notes.mp4: " + notMovie
        << "no file" << false << "no file";
    QTest::newRow("an empty file")
        << "/m/empty.mp4"
        << "the file is empty" << false << none << "cannot open empty.mp4: the file is empty"
        << "no file" << false << "no file";
    QTest::newRow("an audio-only file")
        << "/m/song.m4a"
        << "no video stream" << false << none << "cannot open song.m4a: no video stream"
        << "no file" << false << "no file";
    QTest::newRow("a refusal closes the open clip")
        << "/m/notes.mp4" << notMovie << false << playing << "cannot open notes.mp4: " + notMovie
        << "no file" << false << "no file";
    // Here the double keeps its clip, so the box and status go back to open.mpg and "play" and not
    // to "no file".
    QTest::newRow("a refusal that leaves a clip open")
        << "/m/notes.mp4"
        << "busy" << true << playing << "cannot open notes.mp4: busy"
        << "play" << false << "open.mpg";
    // The line break becomes a space, a\nb to "a b", so the message stays on one line.
    QTest::newRow("a name with a line break is shown on one line")
        << "/m/a\nb.mp4"
        << "no such file" << false << none << "cannot open a b.mp4: no such file"
        << "no file" << false << "no file";
    QTest::newRow("a file that opens") << "/m/clip.avi"
                                       << "" << false << playing << ""
                                       << "play" << true << "/m/clip.avi";
}

void TestTransport::openThroughTheDialog()
{
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);
    QFETCH(bool, keepsClip);
    QFETCH(int, stateBefore);
    QFETCH(QString, message);
    CommonDialog::setBackends(
        [&](const CommonDialog::OpenRequest &) { return std::optional(chosen); }, {});
    p->state = stateBefore;
    p->refusal = refusal;
    p->refusalKeepsClip = keepsClip;
    const bool clipOpen = stateBefore == Player::Playing;
    // Path, label and timerplay are set by hand to look like a clip opened earlier, since no
    // notification has run in this test.
    p->path = clipOpen ? QStringLiteral("/m/open.mpg") : QString();
    c->Label2->setText(clipOpen ? QStringLiteral("play") : QStringLiteral("status"));
    c->timerplay->setEnabled(clipOpen);
    c->opendlg->click();
    QTEST(c->ofilename->text(), "name");
    // The double records no call for a refused file, so rows with a refusal expect an empty list.
    QCOMPARE(p->calls, refusal.isEmpty() ? QStringList { "open " + chosen } : QStringList());
    QCOMPARE(env().messages, message.isEmpty() ? QStringList() : QStringList { message });
    QTEST(c->Label2->text(), "status");
    QTEST(test::wmp().isVisible(), "shown");
    // The stepping controls stay as they were.
    QCOMPARE(c->timerplay->isEnabled(), clipOpen);
}

void TestTransport::newClip()
{
    DisplayWindow &d = test::wmp();
    p->path = QStringLiteral("/home/u/clip.avi");
    p->widthTwips = 9000; // larger than the window: the layout shows both bars
    p->heightTwips = 9000;
    // The bars are hidden first, so they can only be visible afterwards if the notification laid
    // out the window again.
    d.HScroll1.setVisible(false);
    d.VScroll1.setVisible(false);
    p->newStream();
    QVERIFY(d.HScroll1.visible() && d.VScroll1.visible());
    QCOMPARE(c->Label2->text(), QStringLiteral("play"));
    // The list type is spelled out because the controls are of different widget classes and share
    // only the QWidget base.
    for (QWidget *w : std::initializer_list<QWidget *> {
             c->timerplay, c->Command2, c->nextf, c->backf, c->Slider1, c->slidervalue })
        QVERIFY(w->isEnabled());
    QCOMPARE(c->ofilename->toolTip(), QStringLiteral("/home/u/clip.avi"));
    QCOMPARE(c->ofilename->text(), QStringLiteral("clip.avi"));
    QVERIFY(p->calls.isEmpty()); // the handler does not start playback
}

void TestTransport::newClipFailingInfo()
{
    c->ofilename->setText(QStringLiteral("/old/path.mpg"));
    // Without the media information there is no file name to show. The controls must be enabled
    // all the same, the box keeps its old text and the tool tip stays empty.
    p->failing << QStringLiteral("mediaInfoString");
    p->newStream();
    QVERIFY(c->nextf->isEnabled());
    QCOMPARE(c->ofilename->text(), QStringLiteral("/old/path.mpg"));
    QCOMPARE(c->ofilename->toolTip(), QString());
}

void TestTransport::endOfPlayback()
{
    c->CurrentPosition->setText(QStringLiteral("99"));
    // The notification itself writes "0" and "stop"; no poll has run yet.
    p->endOfStream(0);
    QCOMPARE(c->CurrentPosition->text(), QStringLiteral("0"));
    QCOMPARE(c->Label2->text(), QStringLiteral("stop"));
    p->state = Player::Stopped;
    p->position = 99;
    // The zero lasts only until the next tick, which copies the player's position again, here 99.
    c->Timer2_Timer();
    QCOMPARE(c->CurrentPosition->text(), QStringLiteral("99"));
    QCOMPARE(c->Label2->text(), QStringLiteral("stop"));
}

// The name is whatever follows the last slash, so a path ending in one gives an empty name, while
// a path without any slash counts as "no file".
void TestTransport::showFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("full path") << "/home/u/clip.avi"
                               << "clip.avi";
    QTest::newRow("network path") << "//server/share/a.mpg"
                                  << "a.mpg";
    QTest::newRow("only separator first") << "/a.mpg"
                                          << "a.mpg";
    QTest::newRow("ends in separator") << "/home/u/"
                                       << "";
    QTest::newRow("no separator") << "clip.avi"
                                  << "no file";
    QTest::newRow("empty") << ""
                           << "no file";
    // The limit is on the name and not the path: 32766 characters pass although the whole path has
    // 32769, and one more turns the name into "no file".
    QTest::newRow("longest name") << "/d/" + QString(32766, 'x') << QString(32766, 'x');
    QTest::newRow("name too long") << "/d/" + QString(32767, 'x') << "no file";
}

void TestTransport::showFileName()
{
    QFETCH(QString, path);
    // The display window's method writes into the controller's name box, so both windows take part
    // in this test.
    test::wmp().ShowFileName(path);
    QTEST(c->ofilename->text(), "shown");
}

// The generated main runs every private slot, calling the slot with the same name plus _data first
// to fill its table, so a test and its table have to be renamed together.
QTEST_MAIN(TestTransport)
#include "test_transport.moc"
