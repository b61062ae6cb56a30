// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "log_channel.h"

#include <stdexcept>

namespace qdv {

// Run-time errors of the handlers. Each handler traps them at its own boundary
// as it says; none of them may leave a handler that is run by Qt.
class RuntimeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a number where a number is needed.
class ConversionError : public RuntimeError
{
public:
    ConversionError()
        : RuntimeError("type mismatch")
    {
    }
};

// A number that does not fit the integer it is converted to.
class OverflowError : public RuntimeError
{
public:
    OverflowError()
        : RuntimeError("overflow")
    {
    }
};

// A control that refuses a value, such as a negative width.
class InvalidValueError : public RuntimeError
{
public:
    InvalidValueError()
        : RuntimeError("invalid property value")
    {
    }
};

// The trap at a handler's boundary that does nothing more: the handler ends
// at the failing step and what it did stays, as every handler of the program
// does with the errors it does not report; the log (qdv.windows) says which
// handler ended and why.
inline void endHandler(const char *handler, const std::exception &error)
{
    qCDebug(logWindows).nospace() << handler << " ended at a failing step: " << error.what();
}

} // namespace qdv
