// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message box as the user sees it: title "QDV", the one line of
// text in full, a plain "OK" button without an icon, and wide enough that a
// title bar with an icon and three boxes beside the title still shows "QDV".
#include "controller.h"
#include "message_box.h"
#include "program_windows.h"
#include "window_test_fixture.h"
#include "windows.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace qdv;

namespace {
// What a title bar takes besides its caption: the window icon, the minimize,
// maximize and close boxes and the padding round them.
constexpr int kTitleBarRoomPx = 120;
} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installProgramWindows(); } // the controller, for the last test
    void boxAsShown_data();
    void boxAsShown();
    void minimizedBoxEndsItsModality();
    void ownedByTheControllerOnScreen_data();
    void ownedByTheControllerOnScreen();
};

void TestMessageBox::boxAsShown_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : { "already!", "start of file!", "end of file!", "timer error!",
             "cannot open notes.mp4: not a movie file of a supported format" })
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestMessageBox::boxAsShown()
{
    QFETCH(QString, text);
    QString title, shownText;
    QStringList buttons;
    bool buttonIcon = true, fixed = false;
    int width = 0, textWidth = 0, titleWidth = 0;
    QTimer::singleShot(0, this, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        title = box->windowTitle();
        width = box->width();
        fixed = box->minimumSize() == box->maximumSize();
        QFont bold = box->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            shownText = label->text();
            textWidth = label->width() - QFontMetrics(label->font()).horizontalAdvance(shownText);
        }
        QPushButton *ok = nullptr;
        for (QPushButton *b : box->findChildren<QPushButton *>()) {
            buttons << b->text();
            buttonIcon = !b->icon().isNull();
            ok = b;
        }
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
    });
    // A box that the check above could not close is closed here.
    QTimer::singleShot(5000, this, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    messageBox(text);

    QCOMPARE(title, QStringLiteral("QDV"));
    QCOMPARE(shownText, text);
    QVERIFY2(textWidth >= 0, "the text is cut");
    QCOMPARE(buttons, QStringList { "OK" });
    QVERIFY2(!buttonIcon, "the OK button has an icon");
    QVERIFY2(fixed, "the box can be resized");
    QVERIFY2(width >= titleWidth + kTitleBarRoomPx,
        qPrintable(QStringLiteral("%1 px leave no room for the title").arg(width)));
}

// A box that stops being seen (minimized by a window manager) does not stay
// modal: the program's windows take their clicks again.
void TestMessageBox::minimizedBoxEndsItsModality()
{
    bool closedByTheFallback = false;
    bool returned = false;
    QTimer::singleShot(0, this, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->setWindowState(Qt::WindowMinimized);
    });
    // Far longer than the queued answer takes; earlier rows' fallbacks come at 5 s.
    QTimer::singleShot(2000, this, [&] {
        if (returned)
            return;
        closedByTheFallback = true;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QDialog *>(w))
                box->reject();
        }
    });
    messageBox(QStringLiteral("end of file!"));
    returned = true;
    QVERIFY2(!closedByTheFallback, "the minimized box stayed modal");
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMessageBox::ownedByTheControllerOnScreen_data()
{
    QTest::addColumn<bool>("controllerShown");
    QTest::newRow("controller on screen") << true;
    // As for "already!", which comes before the controller is shown.
    QTest::newRow("controller not shown") << false;
}

// A box shown while the controller is on screen is transient for it: a window
// manager keeps it above the controller and out of the task bar. With no
// controller on screen it is a window of its own, which a task bar lists.
void TestMessageBox::ownedByTheControllerOnScreen()
{
    QFETCH(bool, controllerShown);
    Controller &controller = test::controller();
    controller.setVisible(controllerShown);
    bool seen = false;
    QWindow *owner = nullptr;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        owner = box->windowHandle()->transientParent();
        box->accept();
    });
    messageBox(QStringLiteral("end of file!"));
    controller.hide();
    QVERIFY(seen);
    QCOMPARE(owner, controllerShown ? controller.windowHandle() : nullptr);
}

QTEST_MAIN(TestMessageBox)
#include "test_message_box.moc"
