// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace qdv {

// Paints a window at most once a screen refresh. Qt repaints a window at every turn
// of the event loop after one of its widgets changed: a handler that writes a text
// box and the slider every millisecond (timed stepping at 1 ms) would have it painted
// a thousand times a second, for a screen that shows sixty. A repaint asked for
// sooner than a refresh after the last is held back until then; what it shows is the
// state at that moment. UI thread only; lives as long as the window.
class RepaintPacer : public QObject
{
public:
    explicit RepaintPacer(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int refreshMs() const;
    void askAgain();

    QWidget &m_window;
    QElapsedTimer m_lastPaint;
    QTimer m_heldBack;
};

} // namespace qdv
