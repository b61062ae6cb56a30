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

    // The window that opened a dialog, while it is on screen.
    QWindow *parentOnScreen(const QWidget &dialog)
    {
        QWidget *parent = dialog.parentWidget();
        parent = parent ? parent->window() : nullptr;
        return parent && parent->isVisible() ? parent->windowHandle() : nullptr;
    }

    // Ties the window to its owner on each show, before the window system
    // maps it: the transient parent and the task-bar state are read at the
    // map.
    class OwnedOnShow : public QObject
    {
    public:
        using Owner = QWindow *(*)(const QWidget &window);

        OwnedOnShow(QWidget &window, Owner owner)
            : QObject(&window)
            , m_window(window)
            , m_owner(owner)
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
            QWindow *owner = m_owner(m_window);
            if (!own || own == owner)
                return;
            own->setTransientParent(owner);
            if (owner)
                platform::leaveOutOfTaskBar(*own);
        }

        QWidget &m_window;
        const Owner m_owner;
    };

} // namespace

void setMainWindow(QWidget *window)
{
    mainWindow() = window;
}

void ownByMainWindow(QWidget &window)
{
    new OwnedOnShow(window, [](const QWidget &) { return mainWindowOnScreen(); });
}

void ownByParent(QWidget &dialog)
{
    new OwnedOnShow(dialog, parentOnScreen);
}

} // namespace qdv
