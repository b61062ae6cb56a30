// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in the windows, read through Qt's accessibility
// interface: every control has a name and a role, the text boxes are named
// by their labels, and the play, pause and stop pictures are buttons that
// Space, Enter and the accessible press action work.
#include "about_window.h"
#include "controller.h"
#include "option_window.h"
#include "window_test_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSet>
#include <QTest>

using namespace qdv;
using namespace qdv::test;

namespace {

QAccessibleInterface *readerView(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(w->objectName()));
    return iface;
}

// The roles a user acts on; each must have a name.
bool isControlRole(QAccessible::Role role)
{
    static const QSet<QAccessible::Role> roles = { QAccessible::Button, QAccessible::CheckBox,
        QAccessible::RadioButton, QAccessible::EditableText, QAccessible::Slider,
        QAccessible::ScrollBar, QAccessible::ComboBox, QAccessible::SpinBox };
    return roles.contains(role);
}

// Fails on a control of the window without a name; returns how many it saw.
int checkEveryControlNamed(QWidget *window)
{
    int controls = 0;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QAccessibleInterface *iface = readerView(w);
        if (!isControlRole(iface->role()))
            continue;
        ++controls;
        if (iface->text(QAccessible::Name).trimmed().isEmpty()) {
            qWarning("%s (role %d) has no accessible name", qPrintable(w->objectName()),
                int(iface->role()));
            return -1;
        }
    }
    return controls;
}

} // namespace

class TestAccessibility : public WindowTest
{
    Q_OBJECT
private slots:
    void controllerNamesAndRoles_data();
    void controllerNamesAndRoles();
    void textBoxesHaveNamesOfTheirOwn();
    void everyControlIsNamed();
    void picturesArePressedByKeys_data();
    void picturesArePressedByKeys();
    void picturesArePressedByTheirAction();
};

void TestAccessibility::controllerNamesAndRoles_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const int button = QAccessible::Button, text = QAccessible::EditableText;
    QTest::newRow("play") << "Image3" << button << "play";
    QTest::newRow("pause") << "Image5" << button << "pause";
    QTest::newRow("stop") << "Image4" << button << "stop";
    QTest::newRow("open") << "opendlg" << button << "open";
    QTest::newRow("back") << "backf" << button << "<";
    QTest::newRow("position") << "CurrentPosition" << text << "current position [frames]";
    QTest::newRow("length") << "selectionend" << text << "all [frames]";
    QTest::newRow("step size") << "changeapart" << text << "change a part";
    QTest::newRow("interval") << "timerint" << text << "timer interval";
    QTest::newRow("position to set") << "slidervalue" << text << "position to set";
    QTest::newRow("file name") << "ofilename" << text << "file name";
    QTest::newRow("slider") << "Slider1" << int(QAccessible::Slider) << "position";
    QTest::newRow("display style")
        << "dispstyle" << int(QAccessible::CheckBox) << "set display style";
}

void TestAccessibility::controllerNamesAndRoles()
{
    QFETCH(QString, control);
    QWidget *w = c->findChild<QWidget *>(control);
    QVERIFY2(w, qPrintable(control));
    QAccessibleInterface *iface = readerView(w);
    QFETCH(int, role);
    QCOMPARE(int(iface->role()), role);
    QTEST(iface->text(QAccessible::Name), "name");
}

void TestAccessibility::textBoxesHaveNamesOfTheirOwn()
{
    QSet<QString> names;
    int boxes = 0;
    for (QLineEdit *box : c->findChildren<QLineEdit *>()) {
        names.insert(readerView(box)->text(QAccessible::Name));
        ++boxes;
    }
    QCOMPARE(boxes, 6);
    QCOMPARE(names.size(), boxes);
    // The name follows its label: the unit is part of it.
    c->Label3->setText(QStringLiteral("current position [seconds]"));
    QCOMPARE(readerView(c->CurrentPosition)->text(QAccessible::Name),
        QStringLiteral("current position [seconds]"));
}

void TestAccessibility::everyControlIsNamed()
{
    QVERIFY(checkEveryControlNamed(c) >= 20);
    QVERIFY(checkEveryControlNamed(&test::wmpcontroller()) >= 11);
    QVERIFY(checkEveryControlNamed(&test::about()) >= 3);
    QCOMPARE(
        readerView(test::about().txtUserName)->text(QAccessible::Name), QStringLiteral("USER :"));
}

void TestAccessibility::picturesArePressedByKeys_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("call");
    QTest::newRow("space plays") << "Image3" << int(Qt::Key_Space) << "play";
    QTest::newRow("return pauses") << "Image5" << int(Qt::Key_Return) << "pause";
    QTest::newRow("enter stops") << "Image4" << int(Qt::Key_Enter) << "stop";
}

void TestAccessibility::picturesArePressedByKeys()
{
    QFETCH(QString, picture);
    QFETCH(int, key);
    auto *image = c->findChild<ImageControl *>(picture);
    QVERIFY(image);
    QVERIFY(image->focusPolicy() & Qt::TabFocus);
    // Focused as Tab focuses it: the window's own keys leave it its keys.
    c->show();
    c->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(c, stuckMs));
    image->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(image->hasFocus(), stuckMs);
    QTest::keyPress(image, Qt::Key(key));
    QCOMPARE(image->borderStyle(), 1); // pressed while the key is down
    QVERIFY(p->calls.isEmpty());
    QTest::keyRelease(image, Qt::Key(key));
    QCOMPARE(image->borderStyle(), 0);
    QTEST(p->calls.join(QLatin1Char(',')), "call");
    // Another key does nothing.
    QTest::keyClick(image, Qt::Key_A);
    QCOMPARE(p->calls.size(), 1);
}

void TestAccessibility::picturesArePressedByTheirAction()
{
    QAccessibleActionInterface *action = readerView(c->Image4)->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(p->calls, QStringList { "stop" });
    // A disabled picture (during timed stepping) is not pressed.
    c->Image4->setEnabled(false);
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(p->calls, QStringList { "stop" });
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
