// SPDX-License-Identifier: GPL-3.0-or-later
// The display window's layout: recalcdisplay, the resize handler, the
// re-centring tick and the scroll bars, on the player double.
#include "display.h"
#include "display_placement.h"
#include "twips.h"
#include "window_test_fixture.h"

#include <QTest>

using namespace qdv;
using namespace qdv::test;

class TestDisplay : public WindowTest
{
    Q_OBJECT
public:
    TestDisplay()
        : WindowTest({ .controller = false, .display = false })
    {
    }

private slots:
    void designState();
    void designSizesHideBothBars();
    void barNeededBecauseTheOtherTookRoom();
    void exactlyAsWideGetsNoBar();
    void stepSizes_data();
    void stepSizes();
    void hugePlayerGetsTheWidestRange();
    void narrowClientEndsQuietly();
    void resizeCentresOnOuterSize();
    void scrollMovesUntilTheNextTick();
    void roomBesideTheController_data();
    void roomBesideTheController();
    void placedInTheRoom();

private:
    void setClient(DisplayWindow &d, float w, float h);
    static void layOutOverhangingPlayer(DisplayWindow &d, ScriptedPlayer &p);
};

void TestDisplay::setClient(DisplayWindow &d, float w, float h)
{
    d.resize(twips::toPixels(w), twips::toPixels(h));
    QCOMPARE(d.ScaleWidth(), w);
    QCOMPARE(d.ScaleHeight(), h);
}

// Both bars hidden and Picture1 filling the client, then a 5400 x 4300 player.
void TestDisplay::layOutOverhangingPlayer(DisplayWindow &d, ScriptedPlayer &p)
{
    d.HScroll1.setVisible(false);
    d.VScroll1.setVisible(false);
    d.Picture1.setWidth(5580);
    d.Picture1.setHeight(4080);
    p.widthTwips = 5400;
    p.heightTwips = 4300;
    d.recalcdisplay();
}

void TestDisplay::designState()
{
    DisplayWindow &d = test::wmp();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.windowTitle(), QStringLiteral("Q D V    [Display]"));
    QCOMPARE(d.ScaleWidth(), 5580.f);
    QCOMPARE(d.ScaleHeight(), 4080.f);
    QCOMPARE(d.geometry().topLeft(), QPoint(twips::toPixels(60), twips::toPixels(345)));
    QCOMPARE(d.palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(d.Timer1.isActive());
    QCOMPARE(d.Timer1.interval(), 100);
    QVERIFY(!d.Timer2.isActive());
    QCOMPARE(d.HScroll1.height(), 300.f);
    QCOMPARE(d.VScroll1.width(), 300.f);
    QVERIFY(d.HScroll1.visible() && d.VScroll1.visible());
    QCOMPARE(env().player->widget()->parentWidget(), d.Picture1.widget());
}

void TestDisplay::designSizesHideBothBars()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    p.leftTwips = p.topTwips = 77;
    d.recalcdisplay();
    QVERIFY(!d.HScroll1.visible());
    QVERIFY(!d.VScroll1.visible());
    QCOMPARE(d.Picture1.width(), 5580.f);
    QCOMPARE(d.Picture1.height(), 4080.f);
    QCOMPARE(p.leftTwips, 0.f);
    QCOMPARE(p.topTwips, 0.f);
    d.Timer1_Timer();
    QCOMPARE(p.leftTwips, (d.Width() - 4290) / 2 - 50);
    QCOMPARE(p.topTwips, (d.Height() - 3795) / 2 - 200);
}

void TestDisplay::barNeededBecauseTheOtherTookRoom()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    setClient(d, 5580, 4080);
    layOutOverhangingPlayer(d, p);
    QVERIFY(d.HScroll1.visible());
    QCOMPARE(d.HScroll1.left(), 0.f);
    QCOMPARE(d.HScroll1.top(), 3780.f);
    QCOMPARE(d.HScroll1.width(), 5280.f);
    QCOMPARE(int(d.HScroll1.max()), 120);
    QCOMPARE(int(d.HScroll1.largeChange()), 25);
    QCOMPARE(int(d.HScroll1.smallChange()), 7);
    QCOMPARE(d.Picture1.width(), 5280.f);
    QCOMPARE(d.Picture1.height(), 3780.f);
    QVERIFY(d.VScroll1.visible());
    QCOMPARE(d.VScroll1.left(), 5280.f);
    QCOMPARE(d.VScroll1.top(), 0.f);
    QCOMPARE(d.VScroll1.height(), 3780.f);
    QCOMPARE(int(d.VScroll1.max()), 520);
    QCOMPARE(int(d.VScroll1.largeChange()), 105);
    QCOMPARE(int(d.VScroll1.smallChange()), 27);
    // The widgets follow the twips in pixels.
    QCOMPARE(d.HScroll1.widget()->geometry(), twips::rect(0, 3780, 5280, 300));
}

void TestDisplay::exactlyAsWideGetsNoBar()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    d.VScroll1.setVisible(false);
    p.widthTwips = 5580;
    p.heightTwips = 1000;
    d.recalcdisplay();
    QVERIFY(!d.HScroll1.visible());
    QVERIFY(!d.VScroll1.visible());
}

void TestDisplay::stepSizes_data()
{
    QTest::addColumn<float>("overhang");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("large");
    QTest::addColumn<int>("small");
    QTest::newRow("0") << 0.4f << 0 << 1 << 1;
    QTest::newRow("10") << 10.f << 10 << 3 << 2;
    QTest::newRow("30") << 30.f << 30 << 7 << 2;
    QTest::newRow("50") << 50.f << 50 << 11 << 4;
    QTest::newRow("32767") << 32767.f << 32767 << 6554 << 1639;
}

// The horizontal range is the player's overhang over Picture1; the page step is
// a fifth and the line step a twentieth of it, plus one, rounded half to even.
void TestDisplay::stepSizes()
{
    QFETCH(float, overhang);
    QFETCH(int, max);
    QFETCH(int, large);
    QFETCH(int, small);
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    d.VScroll1.setVisible(true);
    d.Picture1.setWidth(5280);
    p.heightTwips = 5000; // keeps the vertical bar
    p.widthTwips = 5280 + overhang;
    d.recalcdisplay();
    QVERIFY(d.HScroll1.visible());
    QCOMPARE(int(d.HScroll1.max()), max);
    QCOMPARE(int(d.HScroll1.largeChange()), large);
    QCOMPARE(int(d.HScroll1.smallChange()), small);
}

// A player far wider than the picture box (a 4K picture at its own size): the
// bar gets the largest range it holds and the layout goes on to the end.
void TestDisplay::hugePlayerGetsTheWidestRange()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    layOutOverhangingPlayer(d, p);
    QCOMPARE(int(d.HScroll1.max()), 120);
    d.Picture1.setHeight(1234);
    p.widthTwips = d.Picture1.width() + 40000;
    p.heightTwips = d.ScaleHeight() + 36000;
    d.recalcdisplay();
    QCOMPARE(d.Picture1.height(), d.ScaleHeight() - d.HScroll1.height());
    QCOMPARE(d.Picture1.width(), d.ScaleWidth() - d.VScroll1.width());
    QCOMPARE(int(d.HScroll1.max()), 32767);
    QCOMPARE(int(d.HScroll1.largeChange()), 6554);
    QCOMPARE(int(d.HScroll1.smallChange()), 1639);
    QVERIFY(d.VScroll1.visible());
    QCOMPARE(int(d.VScroll1.max()), 32767);
    QCOMPARE(d.VScroll1.left(), d.ScaleWidth() - d.VScroll1.width());
}

void TestDisplay::narrowClientEndsQuietly()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    setClient(d, 150, 150);
    d.VScroll1.setVisible(true);
    p.widthTwips = 4000;
    d.recalcdisplay(); // the bar's width would be negative: refused, trapped
    QVERIFY(d.HScroll1.visible());
    QCOMPARE(d.HScroll1.top(), -150.f);
}

void TestDisplay::resizeCentresOnOuterSize()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    // Larger than the window: both bars are needed, and recalcdisplay leaves the
    // centred place that Form_Resize gave.
    p.widthTwips = 7000;
    p.heightTwips = 6000;
    d.setWidth(6000); // runs Form_Resize inside the write
    QCOMPARE(d.Width(), 6000.f);
    QCOMPARE(p.leftTwips, (6000 - 7000) / 2.f);
    QCOMPARE(p.topTwips, (d.Height() - 6000) / 2.f);
    QVERIFY(d.HScroll1.visible() && d.VScroll1.visible());
    // A player that fits: recalcdisplay puts it at 0, 0.
    p.widthTwips = 3000;
    p.heightTwips = 2000;
    d.setWidth(6015);
    QCOMPARE(p.leftTwips, 0.f);
    QCOMPARE(p.topTwips, 0.f);
    p.leftTwips = -1;
    d.setWidth(6015); // no change: nothing runs
    QCOMPARE(p.leftTwips, -1.f);
    // A failing player ends the handler quietly.
    p.failing << QStringLiteral("setLeft");
    d.setHeight(5010);
    QCOMPARE(d.Height(), 5010.f);
}

void TestDisplay::scrollMovesUntilTheNextTick()
{
    DisplayWindow &d = test::wmp();
    ScriptedPlayer &p = *env().player;
    d.HScroll1.setMax(500);
    d.VScroll1.setMax(500);
    d.HScroll1.bar()->setValue(120);
    QCOMPARE(p.leftTwips, -120.f);
    d.VScroll1.bar()->setValue(200);
    QCOMPARE(p.topTwips, -200.f);
    // The next tick of the 100 ms timer puts the player back; waited for,
    // since a busy machine may run the tick late.
    QTRY_COMPARE_WITH_TIMEOUT(p.leftTwips, (d.Width() - p.widthTwips) / 2 - 50, stuckMs);
    QTRY_COMPARE_WITH_TIMEOUT(p.topTwips, (d.Height() - p.heightTwips) / 2 - 200, stuckMs);
}

// Where the display window may lie beside the controller, on a 1600x1000 screen.
void TestDisplay::roomBesideTheController_data()
{
    QTest::addColumn<QRect>("controller");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("room");
    QTest::addColumn<bool>("fits");
    const QRect centred(585, 400, 430, 199), corner(0, 0, 430, 199);
    QTest::newRow("a small clip right of it")
        << centred << QSize(400, 300) << QRect(1015, 0, 585, 1000) << true;
    QTest::newRow("too wide for a side: below")
        << centred << QSize(900, 300) << QRect(0, 599, 1600, 401) << true;
    QTest::newRow("fits nowhere: the strip that shows most")
        << centred << QSize(660, 436) << QRect(0, 599, 1600, 401) << false;
    QTest::newRow("in the corner: beside it")
        << corner << QSize(660, 436) << QRect(430, 0, 1170, 1000) << true;
    QTest::newRow("4K in the corner: below")
        << corner << QSize(3858, 2207) << QRect(0, 199, 1600, 801) << false;
    QTest::newRow("no controller on screen")
        << QRect() << QSize(3858, 2207) << QRect(0, 0, 1600, 1000) << false;
}

void TestDisplay::roomBesideTheController()
{
    QFETCH(QRect, controller);
    QFETCH(QSize, wanted);
    const QRect available(0, 0, 1600, 1000);
    QTEST(placement::roomBeside(available, controller, wanted), "room");
    QTEST(placement::fitsBeside(available, controller, wanted), "fits");
}

void TestDisplay::placedInTheRoom()
{
    const QRect room(0, 199, 1600, 801);
    QCOMPARE(
        placement::placeIn(room, QSize(1600, 900), QPoint(0, 0)), QPoint(0, 199)); // title bar in
    QCOMPARE(placement::placeIn(room, QSize(100, 100), QPoint(700, 50)), QPoint(700, 199));
    QCOMPARE(placement::placeIn(room, QSize(100, 100), QPoint(1590, 990)), QPoint(1500, 900));
    QCOMPARE(placement::placeIn(room, QSize(100, 100), QPoint(300, 400)), QPoint(300, 400));
}

QTEST_MAIN(TestDisplay)
#include "test_display.moc"
