/*
 * Gives a top-level window its fixed size, font and one-time centring, and tells the window
 * registry when it goes. The constructor turns the client size from twips into pixels, the first
 * show centres the frame, and both closing and destruction make the registry forget the window.
 */
#include "single_window.h"

#include "fonts.h"
#include "twips.h"
#include "windows.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

namespace qdv {

SingleWindow::SingleWindow(Qt::WindowFlags flags, const QString &caption,
                           double clientWidthTwips, double clientHeightTwips)
    : QWidget(nullptr, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    // The same narrow UI font as the controller, for which the layouts are made.
    setFont(layoutFont(kMsPGothic, 9, false));
    setFixedSize(twips::toPixels(clientWidthTwips), twips::toPixels(clientHeightTwips));
}

SingleWindow::~SingleWindow()
{
    // Covers deletion without a close; after a close the registry no longer holds this pointer.
    windows::forget(this);
}

void SingleWindow::showEvent(QShowEvent *event)
{
    // Later shows keep the position the window was left in.
    if (!m_centred) {
        m_centred = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->geometry().center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
}

void SingleWindow::closeEvent(QCloseEvent *event)
{
    // WA_DeleteOnClose deletes the window only later, from the event loop; forgetting it now lets
    // a reference in between build a new one.
    windows::forget(this);
    event->accept();
}

} // namespace qdv
