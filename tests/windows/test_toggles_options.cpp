// The stay-on-top and player-controls toggles, and the option window's sizes,
// unit switch and background colour, on the player double.
#include "controller.h"
#include "display.h"
#include "module7.h"
#include "option_window.h"
#include "window_test_support.h"

#include <QTest>

using namespace qdv;
using namespace qdv::test;

class TestTogglesOptions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stayOnTop();
    void stayOnTopAfterTheDisplayCameBack();
    void setTopmostOtherFlag();
    void playerControls();
    void playerControlsRefused();
    void sizeButtons_data();
    void sizeButtons();
    void unitSwitch();
    void unitSwitchRefused();
    void reopenedOptionWindowStartsWithTime();
    void backgroundColour();

private:
    bool onTop() const
    {
        return windows::wmp().windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    }
    std::unique_ptr<WindowTestEnv> m_env;
    Controller *c = nullptr;
};

void TestTogglesOptions::init()
{
    m_env = std::make_unique<WindowTestEnv>();
    c = &windows::controller();
    c->Timer2.stop();
}

void TestTogglesOptions::cleanup()
{
    delete c;
    m_env.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTogglesOptions::stayOnTop()
{
    QVERIFY(!windows::wmpExists());
    c->showtop->click();
    QVERIFY(windows::wmpExists());
    QVERIFY(windows::wmp().isVisible());
    QVERIFY(onTop());
    QCOMPARE(c->showtop->text(), QStringLiteral("show normal"));
    windows::wmp().hide();
    c->showtop->click();
    QVERIFY(!onTop());
    QVERIFY(windows::wmp().isVisible()); // shown again as well
    QCOMPARE(c->showtop->text(), QStringLiteral("show top"));
}

void TestTogglesOptions::stayOnTopAfterTheDisplayCameBack()
{
    c->showtop->click();
    windows::wmp().close();
    QVERIFY(!onTop()); // a new display window, in the normal order
    QCOMPARE(c->showtop->text(), QStringLiteral("show normal"));
    c->showtop->click();
    QVERIFY(!onTop());
    QCOMPARE(c->showtop->text(), QStringLiteral("show top"));
}

void TestTogglesOptions::setTopmostOtherFlag()
{
    std::int16_t flag = 2;
    QCOMPARE(SetTopmost(windows::wmp(), flag), 0);
    QVERIFY(!windows::wmp().isVisible());
    QVERIFY(!onTop());
}

void TestTogglesOptions::playerControls()
{
    ScriptedPlayer &p = m_env->wmpPlayer();
    c->Command4->click();
    QCOMPARE(p.calls, (QStringList{"controls23 0", "controls1086 0"}));
    QCOMPARE(c->Command4->text(), QStringLiteral("show controls"));
    c->Command4->click();
    QCOMPARE(p.calls.mid(2), (QStringList{"controls23 1", "controls1086 1"}));
    QCOMPARE(c->Command4->text(), QStringLiteral("hide controls"));
}

void TestTogglesOptions::playerControlsRefused()
{
    m_env->wmpPlayer().failAll = true;
    c->Command4_Click();
    QCOMPARE(c->Command4->text(), QStringLiteral("hide controls"));
}

void TestTogglesOptions::sizeButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("size");
    QTest::newRow("def") << "def" << "100%" << 0;
    QTest::newRow("half") << "half" << "50%" << 1;
    QTest::newRow("double") << "double" << "200%" << 2;
    QTest::newRow("full") << "full" << "full screen" << 3;
    QTest::newRow("fit") << "fit" << "fit to size" << 4;
    QTest::newRow("sixteen") << "sixteen" << "1/16" << 5;
    QTest::newRow("four") << "four" << "1/4" << 6;
    QTest::newRow("halfs") << "halfs" << "1/2" << 7;
}

// Each size button writes its one value, also before any clip is open.
void TestTogglesOptions::sizeButtons()
{
    QFETCH(QString, button);
    QFETCH(int, size);
    auto *b = windows::wmpcontroller().findChild<QPushButton *>(button);
    QVERIFY(b);
    QTEST(b->text(), "caption");
    b->click();
    QCOMPARE(m_env->wmpPlayer().calls, QStringList{QStringLiteral("size %1").arg(size)});
}

void TestTogglesOptions::unitSwitch()
{
    OptionWindow &o = windows::wmpcontroller();
    o.show();
    QVERIFY(o.wmptime->isVisible());
    QVERIFY(!o.wmpframes->isVisible());
    o.wmptime->click();
    QCOMPARE(m_env->wmpPlayer().calls, QStringList{"mode 0"});
    QVERIFY(!o.wmptime->isVisible());
    QVERIFY(o.wmpframes->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[sec]"));
    QCOMPARE(c->Label3->text(), QStringLiteral("current position [sec]"));
    QCOMPARE(c->Label4->text(), QStringLiteral("all [sec]"));
    o.wmpframes->click();
    QCOMPARE(m_env->wmpPlayer().calls.last(), QStringLiteral("mode 1"));
    QVERIFY(o.wmptime->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[frames]"));
    QCOMPARE(c->Label3->text(), QStringLiteral("current position [frames]"));
    QCOMPARE(c->Label4->text(), QStringLiteral("all [frames]"));
}

void TestTogglesOptions::unitSwitchRefused()
{
    OptionWindow &o = windows::wmpcontroller();
    o.show();
    m_env->wmpPlayer().failing << QStringLiteral("setDisplayMode");
    o.wmptime->click();
    QVERIFY(o.wmptime->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[frames]"));
}

void TestTogglesOptions::reopenedOptionWindowStartsWithTime()
{
    windows::wmpcontroller().show();
    windows::wmpcontroller().wmptime->click();
    windows::wmpcontroller().close();
    OptionWindow &again = windows::wmpcontroller();
    again.show();
    QVERIFY(again.wmptime->isVisible());
    QVERIFY(!again.wmpframes->isVisible());
    QCOMPARE(c->Label13->text(), QStringLiteral("[sec]"));
    again.wmptime->click();
    QCOMPARE(m_env->wmpPlayer().calls, (QStringList{"mode 0", "mode 0"}));
}

void TestTogglesOptions::backgroundColour()
{
    std::optional<std::int32_t> answer = 0x00ff8040; // &H00BBGGRR&
    CommonDialog::setBackends({}, [&](std::int32_t) { return answer; });
    QVERIFY(!windows::wmpExists());
    windows::wmpcontroller().Command1->click();
    QVERIFY(windows::wmpExists()); // created, hidden, for the colour
    QVERIFY(!windows::wmp().isVisible());
    auto colour = [] { return windows::wmp().Picture1.widget()->palette().color(QPalette::Window); };
    QCOMPARE(colour(), QColor(0x40, 0x80, 0xff));
    QVERIFY(c->dlgCommonDialog.CancelError);
    answer.reset(); // cancel
    windows::wmpcontroller().Command1->click();
    QCOMPARE(colour(), QColor(0x40, 0x80, 0xff));
    QVERIFY(m_env->messages.isEmpty());
}

QTEST_MAIN(TestTogglesOptions)
#include "test_toggles_options.moc"
