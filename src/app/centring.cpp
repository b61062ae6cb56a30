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
// often to look for it.
constexpr int kFrameWaitMs = 1000;
constexpr int kFrameLookMs = 20;

QMargins frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Puts the frame's centre on the screen's centre; returns where the client
// area went, which a window manager keeps when it puts its frame round it.
QPoint centreFrame(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window.geometry().topLeft();
    const QMargins m = frameOf(window);
    QRect frame(QPoint(), window.size().grownBy(m));
    frame.moveCenter(screen->geometry().center());
    window.move(frame.topLeft());
    return frame.topLeft();
}

class FirstShowCentring : public QObject
{
public:
    explicit FirstShowCentring(QWidget &window)
        : QObject(&window)
        , m_window(&window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            m_placedAt = centreFrame(*m_window);
            if (frameOf(*m_window).isNull())
                waitForFrame();
        }
        return false;
    }

private:
    void waitForFrame()
    {
        auto *timer = new QTimer(this);
        timer->setInterval(kFrameLookMs);
        connect(timer, &QTimer::timeout, this, [this, timer, tries = kFrameWaitMs / kFrameLookMs]() mutable {
            if (!m_window || m_window->geometry().topLeft() != m_placedAt || --tries <= 0) {
                timer->stop(); // gone, moved by someone else, or no frame at all
                return;
            }
            if (!frameOf(*m_window).isNull()) {
                timer->stop();
                centreFrame(*m_window);
            }
        });
        timer->start();
    }

    QPointer<QWidget> m_window;
    QPoint m_placedAt;
};

} // namespace

void centreWhenFirstShown(QWidget &window)
{
    new FirstShowCentring(window);
}

} // namespace qdv
