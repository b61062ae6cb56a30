// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

namespace qdv::platform {

// Starts a program by its path, in its own process, without waiting for it.
// Returns false when it cannot be started.
bool startProgram(const QString &path);
// Whether a normal file of that name exists.
bool fileExists(const QString &path);
// Opens an address in the user's default handler ("open"); the result is not reported.
void ShellExecuteOpen(const QString &address);

// Tests replace the two actions; empty functions restore the real ones.
void setShellActions(
    std::function<bool(const QString &)> start, std::function<void(const QString &)> open);

} // namespace qdv::platform
