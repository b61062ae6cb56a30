// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QMimeData;
class QWidget;

namespace qdv {

// The local file that a drop carries: the first of its file: URLs, or an empty
// text when it carries none (remote URLs and plain text do not count).
QString droppedFile(const QMimeData *data);

// Lets the window and every control on it take a file dropped from a file
// manager: the file opens as the open dialog's choice would, once the drop is over.
void acceptFileDrops(QWidget *window);

} // namespace qdv
