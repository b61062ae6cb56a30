// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "task_bar.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace qdv {

namespace {

    QPointer<QWidget> &mainWindow()
    {
        static QPointer<QWidget> window;
        return window;
    }

    // The main window's native window while the main window is on screen.
    QWindow *mainWindowOnScreen()
    {
        QWidget *window = mainWindow();
        return window && window->isVisible() ? window->windowHandle() : nullptr;
    }

    // Ties the window to the main window on each show, before the window
    // system maps it: the transient parent and the task-bar state are read at
    // the map.
    class OwnedByMainWindow : public QObject
    {
    public:
        explicit OwnedByMainWindow(QWidget &window)
            : QObject(&window)
            , m_window(window)
        {
            window.installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == &m_window && event->type() == QEvent::Show)
                tie();
            return false;
        }

    private:
        void tie()
        {
            QWindow *own = m_window.windowHandle();
            QWindow *owner = mainWindowOnScreen();
            if (!own || own == owner)
                return;
            own->setTransientParent(owner);
            if (owner)
                platform::leaveOutOfTaskBar(*own);
        }

        QWidget &m_window;
    };

} // namespace

void setMainWindow(QWidget *window)
{
    mainWindow() = window;
}

void ownByMainWindow(QWidget &window)
{
    new OwnedByMainWindow(window);
}

} // namespace qdv
