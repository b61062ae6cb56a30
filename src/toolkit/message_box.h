// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

namespace qdv {

// The program's one message box: modal, title "QDV", one line, OK only, no icon.
void messageBox(const QString &text);

// Tests replace the box by a function that answers at once; an empty function
// restores the real box.
void setMessageBoxHandler(std::function<void(const QString &)> handler);

} // namespace qdv
