// SPDX-License-Identifier: GPL-3.0-or-later
// The shared conversions between numbers and the text of the controls.
#include "conversions.h"
#include "errors.h"

#include <QLocale>
#include <QTest>

using namespace qdv;
using namespace qdv::convert;

// Runs the text and number conversions through a table of small closures, each paired with the
// text it should give. A row only stores its closure; cases() calls it later inside a try block
// and turns the two expected exception types into their names, so results and errors share one
// column. Declaring the closure type as a metatype lets it be a column of test data. The rows are
// written with a decimal point and so depend on the default locale, which localeSeparator()
// changes for the whole process and puts back at its end.
Q_DECLARE_METATYPE(std::function<QString()>)

class TestConversions : public QObject
{
    Q_OBJECT
private slots:
    void cases_data();
    void cases();
    void localeSeparator();
};

// Each case runs one conversion and gives its result as text, or the name of the
// error it raised.
void TestConversions::cases_data()
{
    QTest::addColumn<std::function<QString()>>("run");
    QTest::addColumn<QString>("expected");
    // Values are streamed in the order of the columns, closure first, and the expected text
    // becomes a QString because the column type must match.
    auto add = [](const char *name, std::function<QString()> run, const char *expected) {
        QTest::newRow(name) << run << QString::fromUtf8(expected);
    };
    auto i32 = [](const char *text) {
        return [=] { return QString::number(textToInt32(QString::fromUtf8(text))); };
    };
    // With 17 significant digits a double is shown exactly enough that a slightly wrong parse
    // would fail the comparison.
    auto dbl = [](const char *text) {
        return [=] { return QString::number(textToDouble(QString::fromUtf8(text)), 'g', 17); };
    };
    auto d32 = [](double v) { return [=] { return QString::number(doubleToInt32(v)); }; };
    auto d16 = [](double v) { return [=] { return QString::number(doubleToInt16(v)); }; };
    auto txt = [](double v) { return [=] { return doubleToText(v); }; };

    // A tie goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives 4.
    add("half to even 2.5", i32("2.5"), "2");
    add("half to even 3.5", i32("3.5"), "4");
    add("half to even -2.5", i32("-2.5"), "-2");
    add("half to even 0.5", d32(0.5), "0");
    add("half to even 1.5 short", d16(1.5), "2");
    add("blanks around", i32("  12 "), "12");
    add("fraction", dbl("1.50"), "1.5");
    add("exponent", dbl("1e3"), "1000");
    add("empty", i32(""), "ConversionError");
    add("blank only", dbl("   "), "ConversionError");
    add("letters", dbl("abc"), "ConversionError");
    add("lone minus", dbl("-"), "ConversionError");
    add("number then letter", dbl("12x"), "ConversionError");
    add("infinity text", dbl("inf"), "ConversionError");
    add("32-bit max", d32(2147483647.0), "2147483647");
    add("32-bit min", d32(-2147483648.0), "-2147483648");
    // The tie would round to the even 2147483648, one more than the type holds.
    add("32-bit over", d32(2147483647.5), "OverflowError");
    add("32-bit under", d32(-2147483649.0), "OverflowError");
    add("32-bit from text over", i32("3000000000"), "OverflowError");
    add("16-bit max", d16(32767.0), "32767");
    add("16-bit over", d16(32767.5), "OverflowError");
    add("16-bit under", d16(-32769.0), "OverflowError");
    // NaN compares false with both limits, so a plain "below or above" test would let it through.
    add("16-bit NaN", d16(std::nan("")), "OverflowError");
    add(
        "narrow 32 to 16 fits", [] { return QString::number(int32ToInt16(-32768)); }, "-32768");
    // A bare cast would typically wrap 40000 to -25536; the conversion has to raise the error
    // instead.
    add(
        "narrow 32 to 16 over", [] { return QString::number(int32ToInt16(40000)); },
        "OverflowError");
    add("text 12", txt(12), "12");
    add("text -1.5", txt(-1.5), "-1.5");
    add("text 0.25", txt(0.25), "0.25");
    add("text zero", txt(0.0), "0");
    add("text minus zero", txt(-0.0), "0");
    add("text 15 digits", txt(123456789.012345), "123456789.012345");
    // The sum is really 0.30000000000000004; the difference lies beyond the fifteenth digit and
    // disappears.
    add("text rounds to 15 digits", txt(0.1 + 0.2), "0.3");
    add("text third", txt(1.0 / 3.0), "0.333333333333333");
    add("text big integer", txt(123456789012345.0), "123456789012345");
    add("text large exponent", txt(1e20), "1E+20");
    add("text small exponent", txt(1.5e-7), "1.5E-07");
    add("text no thousands", txt(1234567.0), "1234567");
    add(
        "integer text", [] { return intToText(-42); }, "-42");
}

void TestConversions::cases()
{
    QFETCH(std::function<QString()>, run);
    QFETCH(QString, expected);
    QString got;
    try {
        // The call must stay inside the try, since the conversion happens here and not when the
        // row was added.
        got = run();
    } catch (const ConversionError &) {
        got = QStringLiteral("ConversionError");
    } catch (const OverflowError &) {
        got = QStringLiteral("OverflowError");
    }
    QCOMPARE(got, expected);
}

// Text is read and written with the user's decimal separator; a grouping
// separator does not silently join digits.
void TestConversions::localeSeparator()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(textToDouble(QStringLiteral("1,5")), 1.5);
    QCOMPARE(doubleToText(-1.5), QStringLiteral("-1,5"));
    QCOMPARE(textToInt32(QStringLiteral("2,5")), 2);
    // In German the point groups thousands, so this could be read as 1000.5; it has to be refused.
    QVERIFY_THROWS_EXCEPTION(ConversionError, textToDouble(QStringLiteral("1.000,5")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The comma groups digits here, and skipping it would turn the text into 15.
    QVERIFY_THROWS_EXCEPTION(ConversionError, textToDouble(QStringLiteral("1,5")));
    QCOMPARE(textToDouble(QStringLiteral("1.5")), 1.5);
    QLocale::setDefault(saved);
}

QTEST_GUILESS_MAIN(TestConversions)
#include "test_conversions.moc"
