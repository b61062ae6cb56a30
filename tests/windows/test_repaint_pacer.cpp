// SPDX-License-Identifier: GPL-3.0-or-later
// A window's repaints at most once a screen refresh, however often its
// widgets change (timed stepping writes the controller's boxes every
// millisecond), and the last change always painted.
#include "repaint_pacer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace qdv;

namespace {

// A label that counts its paints and keeps the text it painted last.
class CountingLabel : public QLabel
{
public:
    using QLabel::QLabel;
    int paints = 0;
    QString painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        painted = text();
        QLabel::paintEvent(event);
    }
};

} // namespace

class TestRepaintPacer : public QObject
{
    Q_OBJECT
private slots:
    void paintsOnceARefreshAndTheLastChange_data();
    void paintsOnceARefreshAndTheLastChange();
};

void TestRepaintPacer::paintsOnceARefreshAndTheLastChange_data()
{
    QTest::addColumn<bool>("paced");
    QTest::newRow("paced") << true;
    QTest::newRow("not paced") << false;
}

void TestRepaintPacer::paintsOnceARefreshAndTheLastChange()
{
    QFETCH(bool, paced);
    QWidget window;
    auto *label = new CountingLabel(QStringLiteral("0"), &window);
    (new QVBoxLayout(&window))->addWidget(label);
    if (paced)
        new RepaintPacer(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    const double hz = window.screen()->refreshRate() > 1 ? window.screen()->refreshRate() : 60;
    // A change every millisecond for 300 ms, with the event loop turning between.
    constexpr int runMs = 300;
    const int before = label->paints;
    QElapsedTimer clock;
    clock.start();
    int changes = 0;
    while (clock.elapsed() < runMs) {
        label->setText(QString::number(++changes));
        QTest::qWait(1);
    }
    QTRY_COMPARE(label->painted, QString::number(changes));
    const int paints = label->paints - before;
    // Once a refresh (within a tenth: a refresh in whole milliseconds), one more at
    // the start and one for the last change.
    const int mostPaced = int(double(clock.elapsed()) * hz * 1.1 / 1000.0) + 2;
    if (paced)
        QVERIFY2(paints <= mostPaced, qPrintable(QStringLiteral("%1 paints").arg(paints)));
    else // the window as Qt paints it: the case the pacer is for
        QVERIFY2(paints > mostPaced, qPrintable(QStringLiteral("%1 paints").arg(paints)));
}

QTEST_MAIN(TestRepaintPacer)
#include "test_repaint_pacer.moc"
