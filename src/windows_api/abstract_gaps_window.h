// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace qdv {

// The list of gaps as the display window reaches it, through windows::gaps().
// The gaps window (src/gaps) is the one that is.
class AbstractGapsWindow : public QWidget
{
public:
    using QWidget::QWidget;

    // Lists the gaps of the clip at `path`; a scan of the same clip already
    // made or running is kept.
    virtual void showGapsOf(const QString &path) = 0;
};

} // namespace qdv
