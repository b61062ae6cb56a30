// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The conversions between the numbers the handlers compute with and the text
// the controls hold. Integer results are rounded half to even; a result out of
// range throws OverflowError, text that is no number throws ConversionError.
namespace qdv::convert {

double textToDouble(const QString &text);
std::int32_t textToInt32(const QString &text);
std::int32_t doubleToInt32(double value);
std::int16_t doubleToInt16(double value);
std::int16_t int32ToInt16(std::int32_t value);
QString doubleToText(double value);
QString intToText(long long value);

// A truth value in arithmetic: true counts as -1, false as 0.
constexpr int truth(bool value)
{
    return value ? -1 : 0;
}

} // namespace qdv::convert
