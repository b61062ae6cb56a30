// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_drop.h"

#include "windows.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace qdv {

namespace {

    // Marks a window whose controls all take file drops.
    const char *const kFileDropWindow = "qdvFileDropWindow";

    // Watches every drag in the program: one carrying a local file over a marked
    // window is taken by the window, whichever control lies under the pointer, so
    // that a text box does not swallow the file's name as text.
    class FileDropFilter : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            const QEvent::Type type = event->type();
            if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
                return false;
            auto *widget = qobject_cast<QWidget *>(watched);
            if (!widget || !widget->window()->property(kFileDropWindow).toBool())
                return false;
            auto *drop = static_cast<QDropEvent *>(event);
            const QString file = droppedFile(drop->mimeData());
            if (file.isEmpty())
                return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            if (type == QEvent::Drop)
                openAfterDrop(file);
            return true;
        }

    private:
        // The drag source waits for the drop's answer: open the file after it.
        static void openAfterDrop(const QString &file)
        {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [file] { windows::controller().openChosenFile(file); }, Qt::QueuedConnection);
        }
    };

} // namespace

QString droppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    }
    return {};
}

void acceptFileDrops(QWidget *window)
{
    static QPointer<FileDropFilter> filter;
    if (!filter) {
        filter = new FileDropFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
    window->setProperty(kFileDropWindow, true);
    window->setAcceptDrops(true);
}

} // namespace qdv
