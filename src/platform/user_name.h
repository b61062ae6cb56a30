// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>

namespace qdv::platform {

// Writes the logged-on user's name and a NUL into buffer (whose size is the
// count passed in) and returns the count of bytes written, NUL included, in
// count. Returns non-zero on success.
std::int32_t GetUserNameA(QByteArray &buffer, std::uint32_t &count);

// Tests replace the source of the name; an empty function restores the real one.
void setUserNameSource(std::function<std::int32_t(QByteArray &, std::uint32_t &)> source);

} // namespace qdv::platform
