/*
 * Shows a text in a modal box with one OK button, or passes it to a handler when one is set.
 */
#include "message_box.h"

#include <QMessageBox>

namespace qdv {

namespace {
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

void messageBox(const QString &text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QDV"), text, QMessageBox::Ok);
    box.exec();
}

// An empty function brings the real box back.
void setMessageBoxHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}

} // namespace qdv
