// SPDX-License-Identifier: GPL-3.0-or-later
#include "centring.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qdv {

namespace {

    // How long the frame may take to appear after the window is mapped, and how
    // often to look at it.
    constexpr int kFrameWaitMs = 1000;
    constexpr int kFrameLookMs = 20;
    // Names the centring among the window's children.
    const QString kCentringName = QStringLiteral("qdvFirstShowCentring");

    QMargins frameOf(const QWidget &window)
    {
        const QWindow *handle = window.windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    // Where the client area goes when the frame round it is centred on the screen.
    QPoint centredClientPlace(const QWidget &window, const QMargins &frame)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return window.geometry().topLeft();
        QRect outer(QPoint(), window.size().grownBy(frame));
        outer.moveCenter(screen->geometry().center());
        return outer.topLeft() + QPoint(frame.left(), frame.top());
    }

    class FirstShowCentring : public QObject
    {
    public:
        explicit FirstShowCentring(QWidget &window)
            : QObject(&window)
            , m_window(&window)
        {
            setObjectName(kCentringName);
            window.installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_window && event->type() == QEvent::Show) {
                m_window->removeEventFilter(this);
                m_window->move(centredClientPlace(*m_window, frameOf(*m_window)));
                watchFrame();
            }
            return false;
        }

    private:
        // Once the window manager has put its frame round the window and placed
        // it, the client area is moved until the frame is centred.
        void watchFrame()
        {
            auto *timer = new QTimer(this);
            timer->setInterval(kFrameLookMs);
            int tries = kFrameWaitMs / kFrameLookMs;
            connect(timer, &QTimer::timeout, this, [this, timer, tries]() mutable {
                if (!m_window || --tries <= 0) {
                    timer->stop(); // gone, or no window manager that frames it
                    return;
                }
                const QMargins frame = frameOf(*m_window);
                if (frame.isNull())
                    return;
                const QRect client = m_window->geometry();
                const QPoint wanted = centredClientPlace(*m_window, frame);
                if ((client.topLeft() - wanted).manhattanLength() <= 1)
                    timer->stop();
                else
                    m_window->setGeometry(QRect(wanted, client.size()));
            });
            timer->start();
        }

        QPointer<QWidget> m_window;
    };

} // namespace

void centreWhenFirstShown(QWidget &window)
{
    new FirstShowCentring(window);
}

void stopCentring(QWidget &window)
{
    delete window.findChild<QObject *>(kCentringName, Qt::FindDirectChildrenOnly);
}

} // namespace qdv
