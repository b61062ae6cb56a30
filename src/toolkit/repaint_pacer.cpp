// SPDX-License-Identifier: GPL-3.0-or-later
#include "repaint_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qdv {

namespace {

    // The refresh rate assumed where the screen tells none.
    constexpr double usualRefreshHz = 60;

} // namespace

RepaintPacer::RepaintPacer(QWidget &window)
    : QObject(&window)
    , m_window(window)
{
    m_heldBack.setSingleShot(true);
    m_heldBack.setTimerType(Qt::PreciseTimer);
    connect(&m_heldBack, &QTimer::timeout, this, &RepaintPacer::askAgain);
    window.installEventFilter(this);
}

int RepaintPacer::refreshMs() const
{
    const QScreen *screen = m_window.screen();
    const double hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : usualRefreshHz;
    return std::max(1, int(std::floor(1000.0 / hz)));
}

bool RepaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window || event->type() != QEvent::UpdateRequest)
        return false;
    const int interval = refreshMs();
    if (m_lastPaint.isValid() && m_lastPaint.elapsed() < interval) {
        // Held back: Qt asks no more while this request is open, the timer asks again.
        if (!m_heldBack.isActive())
            m_heldBack.start(int(interval - m_lastPaint.elapsed()));
        return true;
    }
    m_lastPaint.start();
    return false;
}

void RepaintPacer::askAgain()
{
    QCoreApplication::postEvent(&m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

} // namespace qdv
