// SPDX-License-Identifier: GPL-3.0-or-later
// The other ways to the open dialog's choice: a movie named on the command line
// and a file dropped on the controller or the display window.
#include "command_line.h"
#include "controller.h"
#include "display.h"
#include "file_drop.h"
#include "window_test_fixture.h"

#include <QDir>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace qdv;
using namespace qdv::test;

// Checks that a movie named on the command line or dropped on a window is picked out correctly and
// opened as the open dialog would open it. The first tests feed argument lists and MIME data
// straight to the functions that choose the file. The later ones work on the fixture's controller
// c and scripted player p, whose calls list shows what reached the player. A dropped file is
// opened after the drop event has been answered, so the drop tests run the event loop before they
// judge the outcome.
class TestOpenPaths : public WindowTest
{
    Q_OBJECT
private slots:
    void commandLineFile_data();
    void commandLineFile();
    void droppedFile_data();
    void droppedFile();
    void sameAsTheDialog_data();
    void sameAsTheDialog();
    void dropOnAnyControl_data();
    void dropOnAnyControl();
    void dropWithoutLocalFileIsRefused();
};

void TestOpenPaths::commandLineFile_data()
{
    const QString here = QDir::currentPath();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList { "qdv" } << QString();
    QTest::newRow("full path") << QStringList { "qdv", "/movies/a.mp4" } << "/movies/a.mp4";
    QTest::newRow("relative") << QStringList { "qdv", "sub/b.mkv" } << here + "/sub/b.mkv";
    QTest::newRow("the first of two") << QStringList { "qdv", "/c.avi", "/d.avi" } << "/c.avi";
    // After "--" a leading dash no longer marks an option, so "-e.mp4" is a file name and is
    // resolved against the current folder like "sub/b.mkv".
    QTest::newRow("a name like an option")
        << QStringList { "qdv", "--", "-e.mp4" } << here + "/-e.mp4";
    QTest::newRow("blanks kept") << QStringList { "qdv", "/my movies/f g.mp4" }
                                 << "/my movies/f g.mp4";
}

void TestOpenPaths::commandLineFile()
{
    QFETCH(QStringList, arguments);
    // The qualified name is needed: inside the class, commandLineFile would mean the test function
    // itself.
    QTEST(qdv::commandLineFile(arguments), "file");
}

void TestOpenPaths::droppedFile_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("file");
    QTest::newRow("one file") << QStringList { "file:///m/a.mp4" } << "/m/a.mp4";
    QTest::newRow("escaped") << QStringList { "file:///m/my%20clip.mkv" } << "/m/my clip.mkv";
    QTest::newRow("the first of several")
        << QStringList { "file:///m/b.avi", "file:///m/c.avi" } << "/m/b.avi";
    QTest::newRow("remote ones skipped")
        << QStringList { "https://example.org/d.mp4", "file:///m/e.webm" } << "/m/e.webm";
    QTest::newRow("only remote") << QStringList { "https://example.org/f.mp4" } << QString();
    QTest::newRow("no urls") << QStringList {} << QString();
}

void TestOpenPaths::droppedFile()
{
    QFETCH(QStringList, urls);
    QMimeData data;
    QList<QUrl> list;
    for (const QString &u : urls)
        list << QUrl(u);
    // With no URLs the data carries a path as plain text, which must not be taken for a dropped
    // file.
    if (list.isEmpty())
        data.setText(QStringLiteral("/m/plain.mp4"));
    else
        data.setUrls(list);
    QTEST(qdv::droppedFile(&data), "file");
}

namespace {

// What an opening leaves behind, copied by value so that the dialog's result survives the
// restart() before the second route runs.
struct OpenResult
{
    QString ofilename;
    QStringList calls;
    bool displayShown = false;
    QStringList messages;
};

OpenResult resultOf(Controller &c, ScriptedPlayer &p, const WindowTestEnv &env)
{
    return { c.ofilename->text(), p.calls, test::wmp().isVisible(), env.messages };
}

} // namespace

// Both routes leave the same state: for a file the player takes, and for one it refuses.
void TestOpenPaths::sameAsTheDialog_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("opened") << false;
    QTest::newRow("refused") << true;
}

void TestOpenPaths::sameAsTheDialog()
{
    QFETCH(bool, refused);
    const QString path = QStringLiteral("/movies/clip.mp4");
    if (refused)
        p->failing << QStringLiteral("open");
    // Takes the dialog's place by answering at once with the path, as if the user had chosen it.
    // It holds path by reference, so path has to outlive the call.
    CommonDialog::setBackends(
        [&](const CommonDialog::OpenRequest &) { return std::optional(path); }, {});
    c->opendlg_Click();
    const OpenResult byDialog = resultOf(*c, *p, env());

    restart();
    // The refusal is scripted again after the restart, so that both routes meet a player that
    // behaves alike.
    if (refused)
        p->failing << QStringLiteral("open");
    c->openChosenFile(path);
    const OpenResult direct = resultOf(*c, *p, env());

    QCOMPARE(direct.ofilename, byDialog.ofilename);
    QCOMPARE(direct.messages, byDialog.messages);
    QCOMPARE(direct.calls, byDialog.calls);
    QCOMPARE(direct.displayShown, byDialog.displayShown);
    // Equality alone would also hold if neither route did anything, so the state itself is
    // checked: a refused file leaves "no file", a hidden display and one message.
    QCOMPARE(direct.ofilename, refused ? QStringLiteral("no file") : path);
    QCOMPARE(direct.displayShown, !refused);
    QCOMPARE(direct.messages.size(), refused ? 1 : 0);
}

void TestOpenPaths::dropOnAnyControl_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("controller") << "controller";
    QTest::newRow("an editable text box") << "timerint";
    QTest::newRow("the file-name box") << "ofilename";
    QTest::newRow("display window") << "display";
    QTest::newRow("the player on it") << "player";
}

void TestOpenPaths::dropOnAnyControl()
{
    QFETCH(QString, target);
    QWidget *widget = target == "controller" ? static_cast<QWidget *>(c)
        : target == "timerint"               ? c->timerint
        : target == "ofilename"              ? c->ofilename
        : target == "display"                ? static_cast<QWidget *>(&test::wmp())
                                             : p->widget();
    QMimeData data;
    // The remote address comes first and must be passed over; of the two local files just the
    // first may be opened.
    data.setUrls({ QUrl(QStringLiteral("https://example.org/x.mp4")),
        QUrl::fromLocalFile(QStringLiteral("/movies/dropped clip.mkv")),
        QUrl::fromLocalFile(QStringLiteral("/movies/second.mkv")) });
    // A line edit would by default insert dropped text, so this tempts timerint, whose content is
    // checked below.
    data.setText(QStringLiteral("/movies/dropped clip.mkv"));
    const QPoint at(2, 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &enter);
    QVERIFY(enter.isAccepted());
    // The source offers a move too, but a source may delete its file after a move, so the answer
    // has to be a copy.
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &drop);
    QVERIFY(drop.isAccepted());
    QVERIFY(p->calls.isEmpty()); // the drop is answered first
    QTRY_COMPARE_WITH_TIMEOUT(p->calls, QStringList { "open /movies/dropped clip.mkv" }, stuckMs);
    QCOMPARE(c->ofilename->text(), QStringLiteral("/movies/dropped clip.mkv"));
    QCOMPARE(c->timerint->text(), QStringLiteral("100")); // not taken as text
    QVERIFY(test::wmp().isVisible());
}

void TestOpenPaths::dropWithoutLocalFileIsRefused()
{
    QMimeData data;
    data.setUrls({ QUrl(QStringLiteral("https://example.org/x.mp4")) });
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(c->ofilename, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&test::wmp(), &drop);
    // Gives a wrongly queued opening the chance to run; without it an empty calls list would prove
    // nothing.
    QCoreApplication::processEvents();
    QVERIFY(p->calls.isEmpty());
    QCOMPARE(c->ofilename->text(), QStringLiteral("open file name"));
}

QTEST_MAIN(TestOpenPaths)
#include "test_open_paths.moc"
