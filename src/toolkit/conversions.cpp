// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversions.h"

#include "errors.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace qdv::convert {

namespace {

    // Half to even is the default floating-point rounding mode, which nearbyint uses.
    double roundHalfEven(double value)
    {
        return std::nearbyint(value);
    }

    template<typename Int>
    Int roundToInt(double value)
    {
        const double r = roundHalfEven(value);
        if (!std::isfinite(r) || r < double(std::numeric_limits<Int>::min())
            || r > double(std::numeric_limits<Int>::max()))
            throw OverflowError();
        return static_cast<Int>(r);
    }

} // namespace

double textToDouble(const QString &text)
{
    QLocale locale;
    // "1,5" must not silently read as 15 where the comma groups thousands.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw ConversionError();
    return value;
}

std::int32_t textToInt32(const QString &text)
{
    return doubleToInt32(textToDouble(text));
}

std::int32_t doubleToInt32(double value)
{
    return roundToInt<std::int32_t>(value);
}

std::int16_t doubleToInt16(double value)
{
    return roundToInt<std::int16_t>(value);
}

std::int16_t int32ToInt16(std::int32_t value)
{
    if (value < std::numeric_limits<std::int16_t>::min()
        || value > std::numeric_limits<std::int16_t>::max())
        throw OverflowError();
    return static_cast<std::int16_t>(value);
}

QString doubleToText(double value)
{
    if (value == 0 || std::isnan(value))
        return QStringLiteral("0"); // also turns -0 into 0
    // Up to 15 significant digits, plain below 1e15 and down to 1e-5, exponent beyond.
    QString text = QString::number(value, 'g', 15);
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E+20, 1e-05 -> 1E-05
        text[e] = QLatin1Char('E');
    }
    const QChar point = QLocale().decimalPoint().at(0);
    if (point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), point);
    return text;
}

QString intToText(long long value)
{
    return QString::number(value);
}

} // namespace qdv::convert
