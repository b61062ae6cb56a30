// SPDX-License-Identifier: GPL-3.0-or-later
// The stay-on-top and player-controls toggles, and the option window's sizes,
// unit switch and background colour, on the player double.
#include "controller.h"
#include "display.h"
#include "option_window.h"
#include "topmost.h"
#include "window_test_fixture.h"

#include <QSignalBlocker>
#include <QTest>

using namespace qdv;
using namespace qdv::test;

// Clicks the controller's and the option window's buttons and checks what comes out: captions,
// window flags, palette colours and the exact call list of the scripted player. Most tests start
// from the fixture's initial state, with no display window and the player counting in frames. A
// switch that succeeds changes both the player and the captions, so the refusal tests make the
// player fail and expect the old captions. Windows are fetched through test::wmp() and
// test::wmpcontroller() again after a close, because a closed window is replaced by a new one.
class TestTogglesOptions : public WindowTest
{
    Q_OBJECT
public:
    // With display off no display window exists at the start, which stayOnTop and backgroundColour
    // check before their first click.
    TestTogglesOptions()
        : WindowTest({ .display = false })
    {
    }

private slots:
    void stayOnTop();
    void stayOnTopAfterTheDisplayCameBack();
    void setTopmostOtherFlag();
    void playerControls();
    void playerControlsRefused();
    void sizeButtons_data();
    void sizeButtons();
    void unitSwitch();
    void unitSwitchRefused();
    void unitSwitchKeepsTheMoment_data();
    void unitSwitchKeepsTheMoment();
    void reopenedOptionWindowStartsWithTime();
    void backgroundColour();

private:
    // Fetches the window at every call, so after a close it reports on the replacement and not on
    // a stale reference.
    bool onTop() const { return test::wmp().windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
};

void TestTogglesOptions::stayOnTop()
{
    // Has to come before any call of test::wmp(), which would itself bring a window into being.
    QVERIFY(!windows::wmpExists());
    c->showtop->click();
    QVERIFY(windows::wmpExists());
    QVERIFY(test::wmp().isVisible());
    QVERIFY(onTop());
    QCOMPARE(c->showtop->text(), QStringLiteral("show normal"));
    // Hidden first, so that the second click has to show the window as well as take the flag away.
    test::wmp().hide();
    c->showtop->click();
    QVERIFY(!onTop());
    QVERIFY(test::wmp().isVisible()); // shown again as well
    QCOMPARE(c->showtop->text(), QStringLiteral("show top"));
}

void TestTogglesOptions::stayOnTopAfterTheDisplayCameBack()
{
    c->showtop->click();
    test::wmp().close();
    QVERIFY(!onTop()); // a new display window, in the normal order
    QCOMPARE(c->showtop->text(), QStringLiteral("show normal"));
    // The caption still said "show normal", so this click goes back to normal order although the
    // new window never had the flag: the toggle does not follow the window's own state.
    c->showtop->click();
    QVERIFY(!onTop());
    QCOMPARE(c->showtop->text(), QStringLiteral("show top"));
}

void TestTogglesOptions::setTopmostOtherFlag()
{
    // A flag of 2 neither raises nor shows the window.
    std::int16_t flag = 2;
    QCOMPARE(SetTopmost(test::wmp(), flag), 0);
    QVERIFY(!test::wmp().isVisible());
    QVERIFY(!onTop());
}

void TestTogglesOptions::playerControls()
{
    ScriptedPlayer &p = env().wmpPlayer();
    c->Command4->click();
    QCOMPARE(p.calls, (QStringList { "controls23 0", "controls1086 0" }));
    QCOMPARE(c->Command4->text(), QStringLiteral("show controls"));
    c->Command4->click();
    // The call list is not cleared between clicks; mid(2) skips the pair left by the first one.
    QCOMPARE(p.calls.mid(2), (QStringList { "controls23 1", "controls1086 1" }));
    QCOMPARE(c->Command4->text(), QStringLiteral("hide controls"));
}

void TestTogglesOptions::playerControlsRefused()
{
    env().wmpPlayer().failAll = true;
    // Both player calls fail here, and the caption must not claim a change that the player did not
    // make.
    c->Command4_Click();
    QCOMPARE(c->Command4->text(), QStringLiteral("hide controls"));
}

// The first column is the object name that sizeButtons() looks up, so renaming a button means
// changing its row too.
void TestTogglesOptions::sizeButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("size");
    QTest::newRow("def") << "def"
                         << "100%" << 0;
    QTest::newRow("half") << "half"
                          << "50%" << 1;
    QTest::newRow("double") << "double"
                            << "200%" << 2;
    QTest::newRow("full") << "full"
                          << "full screen" << 3;
    QTest::newRow("fit") << "fit"
                         << "fit to size" << 4;
    QTest::newRow("sixteen") << "sixteen"
                             << "1/16" << 5;
    QTest::newRow("four") << "four"
                          << "1/4" << 6;
    QTest::newRow("halfs") << "halfs"
                           << "1/2" << 7;
}

// Each size button writes its one value, also before any clip is open.
void TestTogglesOptions::sizeButtons()
{
    QFETCH(QString, button);
    QFETCH(int, size);
    auto *b = test::wmpcontroller().findChild<QPushButton *>(button);
    QVERIFY(b);
    QTEST(b->text(), "caption");
    b->click();
    // Comparing the whole list also rules out extra calls; the "fit" row, for example, expects
    // just "size 4".
    QCOMPARE(env().wmpPlayer().calls, QStringList { QStringLiteral("size %1").arg(size) });
}

void TestTogglesOptions::unitSwitch()
{
    OptionWindow &o = test::wmpcontroller();
    // A child of a hidden window is never visible, so without show() the isVisible() checks would
    // fail.
    o.show();
    QVERIFY(o.wmptime->isVisible());
    QVERIFY(!o.wmpframes->isVisible());
    // The visible button names the unit to change to: wmptime asks for seconds with mode 0, then
    // gives way to wmpframes.
    o.wmptime->click();
    QCOMPARE(env().wmpPlayer().calls, QStringList { "mode 0" });
    QVERIFY(!o.wmptime->isVisible());
    QVERIFY(o.wmpframes->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[sec]"));
    QCOMPARE(c->Label3->text(), QStringLiteral("current position [sec]"));
    QCOMPARE(c->Label4->text(), QStringLiteral("all [sec]"));
    o.wmpframes->click();
    QCOMPARE(env().wmpPlayer().calls.last(), QStringLiteral("mode 1"));
    QVERIFY(o.wmptime->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[frames]"));
    QCOMPARE(c->Label3->text(), QStringLiteral("current position [frames]"));
    QCOMPARE(c->Label4->text(), QStringLiteral("all [frames]"));
}

void TestTogglesOptions::unitSwitchRefused()
{
    OptionWindow &o = test::wmpcontroller();
    o.show();
    // Only the mode change fails; the buttons and unit labels must wait for it to succeed.
    env().wmpPlayer().failing << QStringLiteral("setDisplayMode");
    o.wmptime->click();
    QVERIFY(o.wmptime->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[frames]"));
}

// A 25 fps clip of 250 frames, 10 s: the slider and the position text name the
// same moment in the new unit, rounded half to even; the step stays as typed
// and the player is not moved.
void TestTogglesOptions::unitSwitchKeepsTheMoment_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("slider_");
    QTest::addColumn<QString>("text_");
    QTest::newRow("frame 150 is 6 s") << "time" << 150 << "150" << 6 << "6";
    QTest::newRow("the text a step ahead") << "time" << 150 << "151" << 6 << "6";
    QTest::newRow("frame 162 is 6.48 s") << "time" << 162 << "163" << 6 << "7";
    // 62.5 / 25 = 2.5, which goes to the even 2 and not up to 3.
    QTest::newRow("frame 62.5 rounds half to even") << "time" << 62 << "62.5" << 2 << "2";
    QTest::newRow("6 s is frame 150") << "frame" << 6 << "6" << 150 << "150";
    // The text is not held to the clip's end: 11 * 25 = 275, past the slider's maximum of 250.
    QTest::newRow("10 s is the last slot") << "frame" << 10 << "11" << 250 << "275";
    QTest::newRow("a text that is no number stays") << "time" << 150 << "x" << 6 << "x";
}

void TestTogglesOptions::unitSwitchKeepsTheMoment()
{
    QFETCH(QString, to);
    QFETCH(int, slider);
    QFETCH(QString, text);
    ScriptedPlayer &p = env().wmpPlayer();
    const bool toSeconds = to == QLatin1String("time");
    p.state = Player::Stopped;
    p.length = toSeconds ? 250 : 10;
    // Makes the double report its length in the new unit, 250 frames or 10 seconds, as soon as the
    // mode changes.
    p.modeChanged = [&p](int mode) { p.length = mode == Player::Frames ? 250 : 10; };
    {
        // Blocked signals keep the change handlers from reacting to the setup; the scope ends
        // before the click so that they work again.
        const QSignalBlocker b1(c->Slider1), b2(c->slidervalue);
        // The maximum comes first, since a slider clamps its value to the range it has at that
        // moment.
        c->Slider1->setMaximum(toSeconds ? 250 : 10);
        c->Slider1->setValue(slider);
        c->slidervalue->setText(text);
    }
    c->changeapart->setText(QStringLiteral("1"));
    OptionWindow &o = test::wmpcontroller();
    o.show();
    if (!toSeconds)
        o.wmptime->click(); // into seconds first; the controls are set again below
    {
        const QSignalBlocker b1(c->Slider1), b2(c->slidervalue);
        c->Slider1->setValue(slider);
        c->slidervalue->setText(text);
    }
    // Drops the "mode 0" of the preparatory click, so the comparison below sees the tested switch
    // alone, and would also show a seek.
    p.calls.clear();
    (toSeconds ? o.wmptime : o.wmpframes)->click();
    QCOMPARE(p.calls, QStringList { QStringLiteral("mode %1").arg(toSeconds ? 0 : 1) });
    QTEST(c->Slider1->value(), "slider_");
    QTEST(c->slidervalue->text(), "text_");
    QCOMPARE(c->Slider1->maximum(), toSeconds ? 10 : 250);
    QCOMPARE(c->changeapart->text(), QStringLiteral("1"));
}

void TestTogglesOptions::reopenedOptionWindowStartsWithTime()
{
    test::wmpcontroller().show();
    test::wmpcontroller().wmptime->click();
    test::wmpcontroller().close();
    OptionWindow &again = test::wmpcontroller();
    again.show();
    QVERIFY(again.wmptime->isVisible());
    QVERIFY(!again.wmpframes->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[sec]"));
    // The new window offers seconds although they are already in use, so the same mode is sent a
    // second time.
    again.wmptime->click();
    QCOMPARE(env().wmpPlayer().calls, (QStringList { "mode 0", "mode 0" }));
}

void TestTogglesOptions::backgroundColour()
{
    std::optional<std::int32_t> answer = 0x00ff8040; // &H00BBGGRR&
    // The backend captures answer by reference, so the reset further down turns the next dialog
    // into a cancelled one without installing it again.
    CommonDialog::setBackends({}, [&](std::int32_t) { return answer; });
    QVERIFY(!windows::wmpExists());
    test::wmpcontroller().Command1->click();
    QVERIFY(windows::wmpExists()); // created, hidden, for the colour
    QVERIFY(!test::wmp().isVisible());
    auto colour = [] { return test::wmp().Picture1.widget()->palette().color(QPalette::Window); };
    // The lowest byte is red: 0x00ff8040 splits into blue ff, green 80 and red 40.
    QCOMPARE(colour(), QColor(0x40, 0x80, 0xff));
    QVERIFY(c->dlgCommonDialog.CancelError);
    answer.reset(); // cancel
    test::wmpcontroller().Command1->click();
    QCOMPARE(colour(), QColor(0x40, 0x80, 0xff));
    QVERIFY(env().messages.isEmpty());
}

// The Q_OBJECT class is defined in a .cpp file, so moc's output has to be included after it.
QTEST_MAIN(TestTogglesOptions)
#include "test_toggles_options.moc"
