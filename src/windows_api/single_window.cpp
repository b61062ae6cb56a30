// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_window.h"

#include "centring.h"
#include "fonts.h"
#include "twips.h"
#include "windows.h"

#include <QCloseEvent>

namespace qdv {

SingleWindow::SingleWindow(Qt::WindowFlags flags, const QString &caption, double clientWidthTwips,
    double clientHeightTwips)
    : QWidget(nullptr, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    // The same narrow UI font as the controller, for which the layouts are made.
    setFont(layoutFont(kMsPGothic, 9, false));
    setFixedSize(twips::toPixels(clientWidthTwips), twips::toPixels(clientHeightTwips));
    centreWhenFirstShown(*this);
}

SingleWindow::~SingleWindow()
{
    windows::forget(this);
}

void SingleWindow::closeEvent(QCloseEvent *event)
{
    windows::forget(this);
    event->accept();
}

} // namespace qdv
