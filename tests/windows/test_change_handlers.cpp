// SPDX-License-Identifier: GPL-3.0-or-later
// The control behaviour the handlers rely on: a write from code runs the change
// handler inside the write, only when the value changes; the slider clamps.
#include <QLineEdit>
#include <QSlider>
#include <QTest>

class TestChangeHandlers : public QObject
{
    Q_OBJECT
private slots:
    void textWriteRunsHandlerInsideOnlyOnChange();
    void sliderClampsAndRunsHandlerOnlyOnChange();
};

void TestChangeHandlers::textWriteRunsHandlerInsideOnlyOnChange()
{
    QLineEdit edit;
    edit.setText(QStringLiteral("10"));
    QStringList seen;
    bool inWrite = false;
    QObject::connect(&edit, &QLineEdit::textChanged, [&](const QString &t) {
        QVERIFY(inWrite);
        seen << t;
        // A handler that writes its own box runs again inside itself.
        if (t.isEmpty())
            edit.setText(QStringLiteral("0"));
    });
    auto write = [&](const QString &t) {
        inWrite = true;
        edit.setText(t);
        inWrite = false;
    };
    write(QStringLiteral("10"));
    QCOMPARE(seen, QStringList());
    write(QStringLiteral("11"));
    QCOMPARE(seen, QStringList { QStringLiteral("11") });
    write(QString());
    QCOMPARE(seen, (QStringList { QStringLiteral("11"), QString(), QStringLiteral("0") }));
    QCOMPARE(edit.text(), QStringLiteral("0"));
    // Read-only boxes behave the same.
    edit.setReadOnly(true);
    write(QStringLiteral("5"));
    QCOMPARE(seen.last(), QStringLiteral("5"));
    // Long text is not cut at Qt's default length.
    edit.setMaxLength(std::numeric_limits<int>::max());
    const QString longText(40000, QLatin1Char('a'));
    write(longText);
    QCOMPARE(edit.text().size(), 40000);
}

void TestChangeHandlers::sliderClampsAndRunsHandlerOnlyOnChange()
{
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    QList<int> seen;
    QObject::connect(&slider, &QSlider::valueChanged, [&](int v) { seen << v; });
    slider.setValue(101);
    QCOMPARE(slider.value(), 100);
    slider.setValue(500); // stays at the maximum: nothing runs
    slider.setValue(-1);
    QCOMPARE(slider.value(), 0);
    slider.setValue(-1); // one below the minimum while at 0: nothing runs
    slider.setValue(0);
    QCOMPARE(seen, (QList<int> { 100, 0 }));
    // Lowering the maximum below the value moves the value and runs the handler.
    slider.setValue(80);
    slider.setMaximum(50);
    QCOMPARE(slider.value(), 50);
    QCOMPARE(seen, (QList<int> { 100, 0, 80, 50 }));
}

QTEST_MAIN(TestChangeHandlers)
#include "test_change_handlers.moc"
