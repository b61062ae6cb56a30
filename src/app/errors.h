#pragma once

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
    {}
};

// A number that does not fit the integer it is converted to.
class OverflowError : public RuntimeError
{
public:
    OverflowError()
        : RuntimeError("overflow")
    {}
};

// A control that refuses a value, such as a negative width.
class InvalidValueError : public RuntimeError
{
public:
    InvalidValueError()
        : RuntimeError("invalid property value")
    {}
};

} // namespace qdv
