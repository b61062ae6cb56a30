// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

#include "main_window.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qdv {

namespace {

    const QString kTitle = QStringLiteral("QDV");
    // Room that a title bar takes beside its caption: the window manager's icon,
    // its minimize, maximize and close boxes and the padding round them (under
    // openbox's default theme a box 125 pixels wide shows its title as "...").
    // The box is made at least this much wider than its title, so the title shows whole.
    constexpr int kTitleBarBoxesPx = 5 * 24;
    constexpr int kMarginPx = 12;

    std::function<void(const QString &)> &handler()
    {
        static std::function<void(const QString &)> h;
        return h;
    }

    // Ends a box's modality whenever it stops being seen, however that came about
    // (a key event sent to its window by automation, a window manager that
    // minimizes or unmaps it): a box nobody sees must not keep the program's
    // windows from their clicks. It answers as OK does; the box only informs.
    class EndWhenUnseen : public QObject
    {
    public:
        explicit EndWhenUnseen(QDialog &box)
            : QObject(&box)
            , m_box(box)
        {
            box.installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched != &m_box)
                return false;
            const bool minimized
                = event->type() == QEvent::WindowStateChange && m_box.isMinimized();
            const bool hidden = event->type() == QEvent::Hide;
            if ((minimized || hidden) && m_box.result() == 0)
                QMetaObject::invokeMethod(&m_box, &QDialog::accept, Qt::QueuedConnection);
            return false;
        }

    private:
        QDialog &m_box;
    };

    // Modal, one line of plain text above a plain "OK" button, no icon.
    void showBox(const QString &text)
    {
        QDialog box(nullptr,
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                | Qt::MSWindowsFixedSizeDialogHint);
        box.setWindowTitle(kTitle);
        box.setModal(true);
        new EndWhenUnseen(box);
        ownByMainWindow(box);
        auto *label = new QLabel(text, &box);
        label->setTextFormat(Qt::PlainText);
        auto *ok = new QPushButton(QStringLiteral("OK"), &box);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

        auto *layout = new QVBoxLayout(&box);
        layout->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);
        layout->setSpacing(kMarginPx);
        layout->addWidget(label);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addStretch();
        layout->addLayout(buttons);

        QFont titleFont = box.font();
        titleFont.setBold(true);
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(kTitle) + kTitleBarBoxesPx;
        const QSize hint = box.sizeHint();
        // Fixed: a window manager offers no maximize for it.
        box.setFixedSize(std::max(hint.width(), titleWidth), hint.height());
        box.exec();
    }

} // namespace

void messageBox(const QString &text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    showBox(text);
}

void setMessageBoxHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}

} // namespace qdv
