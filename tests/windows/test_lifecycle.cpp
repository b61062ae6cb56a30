// SPDX-License-Identifier: GPL-3.0-or-later
// The four single windows: creation on first reference, re-creation after a
// close, start-up with the tray icon, and the order of shut-down.
#include "about_window.h"
#include "controller.h"
#include "display.h"
#include "option_window.h"
#include "single_instance.h"
#include "twips.h"
#include "window_test_fixture.h"

#include <QApplication>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace qdv;
using namespace qdv::test;

// Checks when the program's single windows come into being and in what order they go. The
// accessors in test:: create a window on first reference, while the exists functions in windows::
// just ask, so a test must query before it refers. A closed window is forgotten at once but
// destroyed later, which is why several tests flush the deferred deletions by hand. The shut-down
// tests call watchDestruction() first and then compare m_destroyed, the list that the destroyed
// signals fill, with the expected order.
class TestLifecycle : public WindowTest
{
    Q_OBJECT
public:
    // Neither window is made beforehand, so that the test's own first reference is what creates
    // it; displayCreatedByFirstPollHidden() depends on this.
    TestLifecycle()
        : WindowTest({ .controller = false, .display = false })
    {
    }

private slots:
    void initTestCase();
    void controllerDesign();
    void displayCreatedByFirstPollHidden();
    void closedWindowComesBackNew();
    void closedDisplayLeavesNoName();
    void infoAndOptionMakeOneWindowEach();
    void closedWindowsComeBackOnTheirButtons();
    void loadAddsTrayIcon();
    void previousInstance();
    void exitOrder();
    void exitWithFailingPlayer();
    void closeBoxOrder();

private:
    // One test object serves all the test functions, so names recorded in an earlier one would
    // otherwise stand at the front of the list.
    void setUp() override { m_destroyed.clear(); }
    QStringList watchDestruction();
    QTemporaryDir m_runtime;
    QStringList m_destroyed;
};

void TestLifecycle::initTestCase()
{
    // Copies of the program are seen through lock files in the runtime folder.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

// Records the destruction of each window by its name.
QStringList TestLifecycle::watchDestruction()
{
    // The signal comes from the QObject destructor, when the window part is already gone, so the
    // lambda keeps a name and does not touch the object.
    auto watch = [this](QObject *o, const char *name) {
        connect(o, &QObject::destroyed, this, [this, name] { m_destroyed << QLatin1String(name); });
    };
    // The accessors create whatever does not exist yet, so after these lines all three windows are
    // there to be destroyed, shown or not.
    watch(&test::wmp(), "wmp");
    watch(&test::about(), "about");
    watch(&test::wmpcontroller(), "wmpcontroller");
    return m_destroyed;
}

void TestLifecycle::controllerDesign()
{
    Controller &c = test::controller();
    QCOMPARE(c.windowTitle(), QStringLiteral("Q D V    [Controller]"));
    QCOMPARE(c.size(), QSize(twips::toPixels(6420), twips::toPixels(2670)));
    QVERIFY(c.Timer2.isActive());
    QCOMPARE(c.Timer2.interval(), 10);
    QVERIFY(!c.Timer1.isActive());
    QCOMPARE(c.Timer1.interval(), 100);
    // A few rows of the layout table, with their containers.
    QCOMPARE(c.nextf->parentWidget(), c.Frame2);
    QCOMPARE(c.nextf->geometry(), twips::rect(2160, 1800, 255, 495));
    QCOMPARE(c.Image5->parentWidget(), c.Picture2);
    QCOMPARE(c.Image5->geometry(), twips::rect(0, 370, 480, 345));
    QCOMPARE(c.opendlg->parentWidget(), &c);
    QCOMPARE(c.ofilename->text(), QStringLiteral("open file name"));
    QVERIFY(c.ofilename->isReadOnly());
    QCOMPARE(c.Label2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(c.timerint->palette().color(QPalette::Text), QColor(255, 128, 255));
    QCOMPARE(c.timerplay->toolTip(), QStringLiteral("change on⇔off"));
    // These controls start disabled; a test that steps has to enable them itself, as
    // TestStepping::start() does.
    for (QWidget *w : std::initializer_list<QWidget *> {
             c.nextf, c.backf, c.Command2, c.timerplay, c.slidervalue })
        QVERIFY(!w->isEnabled());
    QVERIFY(c.dispstyle->isChecked());
    QVERIFY(c.Check1->isHidden());
    QCOMPARE(c.selectionend->font().pointSizeF(), 12.0);
    QVERIFY(c.selectionend->font().bold());
    QCOMPARE(c.Image3->pixmap().size(), QSize(28, 17));
    QCOMPARE(c.Image4->pixmap().size(), QSize(27, 17));
    QCOMPARE(c.Image3->pixmap().toImage().pixelColor(0, 0), QColor(128, 128, 128));
    QCOMPARE(c.Image3->pixmap().toImage().pixelColor(14, 8), QColor(0, 128, 255));
    QCOMPARE(c.Image3->pixmap().toImage().pixelColor(2, 2), QColor(192, 192, 192));
}

void TestLifecycle::displayCreatedByFirstPollHidden()
{
    Controller &c = test::controller();
    QVERIFY(!windows::wmpExists());
    // The handler is called directly, so the test need not wait for the timer. The first call
    // makes the display window and its player; the second must find them, so the count stays at 1.
    c.Timer2_Timer();
    QVERIFY(windows::wmpExists());
    QVERIFY(!test::wmp().isVisible());
    QCOMPARE(env().playersMade, 1);
    c.Timer2_Timer();
    QCOMPARE(env().playersMade, 1);
}

void TestLifecycle::closedWindowComesBackNew()
{
    DisplayWindow &first = test::wmp();
    // A changed back colour marks the first window: if the second one shows black, it did not
    // inherit the old state.
    first.setPicture1BackColor(0x0000ff);
    first.show();
    QVERIFY(first.close());
    QVERIFY(!windows::wmpExists()); // forgotten at once, destroyed later
    DisplayWindow &second = test::wmp();
    QCOMPARE(env().playersMade, 2);
    QVERIFY(!second.isVisible());
    QCOMPARE(second.Picture1.widget()->palette().color(QPalette::Window), QColor(Qt::black));
    // This destroys the first window, after which the reference to it is dangling. That late
    // destruction must not wipe out the record of the second window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(windows::wmpExists());
}

// Closing the display window loses the clip: the name box stops naming it.
void TestLifecycle::closedDisplayLeavesNoName()
{
    Controller &c = test::controller();
    c.ofilename->setText(QStringLiteral("clip.avi"));
    c.ofilename->setToolTip(QStringLiteral("/m/clip.avi"));
    DisplayWindow &display = test::wmp();
    display.show();
    QVERIFY(display.close());
    QCOMPARE(c.ofilename->text(), QStringLiteral("no file"));
    QCOMPARE(c.ofilename->toolTip(), QString());
    c.showtop_Click(); // brings back an empty window, named as such
    QCOMPARE(c.ofilename->text(), QStringLiteral("no file"));
}

void TestLifecycle::infoAndOptionMakeOneWindowEach()
{
    Controller &c = test::controller();
    // topLevelWidgets() includes hidden windows, so a surplus window that was made but not shown
    // is counted too.
    auto count = [](const QString &title) {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->windowTitle() == title;
        return n;
    };
    c.aboutbutton->click();
    c.aboutbutton->click();
    c.Command1->click();
    c.Command1->click();
    QVERIFY(test::about().isVisible());
    QVERIFY(test::wmpcontroller().isVisible());
    QCOMPARE(count(QStringLiteral("Q D Z [Information]")), 1);
    QCOMPARE(count(QStringLiteral("QDV    [WMP Option]")), 1);
    QCOMPARE(test::wmpcontroller().size(), QSize(twips::toPixels(2160), twips::toPixels(1560)));
    QCOMPARE(test::about().size(), QSize(twips::toPixels(4905), twips::toPixels(1215)));
}

// The option and About windows closed by their close boxes come back, new, on
// screen, from the buttons that opened them.
void TestLifecycle::closedWindowsComeBackOnTheirButtons()
{
    Controller &c = test::controller();
    // The second round shows that the buttons still work after the first pair of windows has been
    // destroyed. The pointers are fetched anew in each round because the old ones no longer point
    // to live windows.
    for (int round = 0; round < 2; ++round) {
        c.aboutbutton->click();
        c.Command1->click();
        QWidget *about = &test::about();
        QWidget *option = &test::wmpcontroller();
        QVERIFY(about->isVisible());
        QVERIFY(option->isVisible());
        QVERIFY(about->close());
        QVERIFY(option->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!windows::aboutExists());
        QVERIFY(!windows::wmpcontrollerExists());
    }
}

void TestLifecycle::loadAddsTrayIcon()
{
    Controller &c = test::controller();
    c.Form_Load();
    const platform::TrayRecord &r = c.trayRecord;
    QCOMPARE(r.cbSize, 89u);
    QCOMPARE(r.hWnd, &c);
    QCOMPARE(r.uID, 1u);
    QCOMPARE(r.uFlags, 7u);
    QCOMPARE(r.uCallbackMessage, 512u);
    // The length 6 is given explicitly so that the terminating zero after the five characters is
    // compared as well; the next check covers the rest from index 6.
    QCOMPARE(QByteArray(r.szTip.data(), 6), QByteArray("Q D V\0", 6));
    QVERIFY(std::all_of(r.szTip.begin() + 6, r.szTip.end(), [](char ch) { return ch == 0; }));
    QCOMPARE(platform::trayTip(&c, 1), QStringLiteral("Q D V"));
    QVERIFY(!env().messages.contains(QStringLiteral("already!")));
}

void TestLifecycle::previousInstance()
{
    // Relies on initTestCase(), which pointed the runtime folder to a private one, away from the
    // locks of a copy running on the same machine.
    QVERIFY(!platform::anotherInstanceRunning());
    // Another live copy holds a slot of its own.
    QLockFile other(m_runtime.path() + QStringLiteral("/qdv-7.lock"));
    QVERIFY(other.tryLock(0));
    QVERIFY(platform::anotherInstanceRunning());
    Controller &c = test::controller();
    c.Form_Load();
    QCOMPARE(env().messages, QStringList { QStringLiteral("already!") });
    QCOMPARE(platform::trayTip(&c, 1), QStringLiteral("Q D V")); // start-up goes on
    other.unlock();
    QVERIFY(!platform::anotherInstanceRunning());
}

void TestLifecycle::exitOrder()
{
    Controller &c = test::controller();
    c.Form_Load();
    watchDestruction();
    QString statusWhenDisplayWent;
    // Reads the status at the moment the display is destroyed, since only that shows that "stop"
    // was written before and not after.
    connect(
        &test::wmp(), &QObject::destroyed, this, [&] { statusWhenDisplayWent = c.Label2->text(); });
    connect(&c, &QObject::destroyed, this, [this] { m_destroyed << QStringLiteral("controller"); });
    c.exit->click();
    QCOMPARE(env().playerLog, QStringList { QStringLiteral("stop") });
    QCOMPARE(statusWhenDisplayWent, QStringLiteral("stop"));
    // The controller is still missing here: its own deletion is deferred and runs with the flush
    // below, so c may be used until then.
    QCOMPARE(m_destroyed, (QStringList { "wmp", "about", "wmpcontroller" }));
    QCOMPARE(env().programEnds, 1);
    QVERIFY(platform::trayTip(&c, 1).isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_destroyed.last(), QStringLiteral("controller"));
    QVERIFY(!windows::controllerExists());
}

void TestLifecycle::exitWithFailingPlayer()
{
    Controller &c = test::controller();
    // Must come before the next line: it creates the display window, and with it the player that
    // is made to fail.
    watchDestruction();
    env().player->failAll = true;
    c.Label2->setText(QStringLiteral("status"));
    c.exit_Click();
    // The failed stop skips the status and the display's destruction; the
    // controller's close destroys the display after the other two.
    QCOMPARE(m_destroyed, (QStringList { "about", "wmpcontroller", "wmp" }));
    QCOMPARE(env().programEnds, 1);
}

void TestLifecycle::closeBoxOrder()
{
    Controller &c = test::controller();
    c.Form_Load();
    watchDestruction();
    test::wmp().show();
    test::about().show();
    c.close();
    // Here the display goes last, while the exit button in exitOrder() destroys it first.
    QCOMPARE(m_destroyed, (QStringList { "about", "wmpcontroller", "wmp" }));
    QVERIFY(platform::trayTip(&c, 1).isEmpty());
    QVERIFY(!windows::controllerExists());
}

QTEST_MAIN(TestLifecycle)
#include "test_lifecycle.moc"
