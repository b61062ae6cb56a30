// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "errors.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace qdv {

// A dialog closed by Cancel while CancelError is set.
class DialogCancelled : public RuntimeError
{
public:
    DialogCancelled()
        : RuntimeError("cancel was selected")
    {
    }
};

// The open and colour dialogs behind one object whose settings stay between uses.
class CommonDialog
{
public:
    enum : int { OFN_OVERWRITEPROMPT = 2, OFN_HIDEREADONLY = 4, OFN_PATHMUSTEXIST = 2048 };

    QString DialogTitle;
    bool CancelError = false;
    int Flags = 0;
    QString Filter; // "description|pattern|description|pattern|"
    QString FileName;
    std::int32_t Color = 0; // &H00BBGGRR&

    void ShowOpen();
    void ShowColor();

    // What a dialog shows, and the user's answer (nothing for Cancel).
    struct OpenRequest
    {
        QString title;
        QStringList nameFilters; // in Qt's form
        QString fileName;
        bool pathMustExist = false;
    };
    using OpenBackend = std::function<std::optional<QString>(const OpenRequest &)>;
    using ColorBackend = std::function<std::optional<std::int32_t>(std::int32_t initial)>;
    // Tests answer the dialogs; empty functions restore the real ones.
    static void setBackends(OpenBackend open, ColorBackend color);

    // "All(*.*)|*.*|MPG(*.mpg)|*.mpg|" -> {"All(*.*) (*)", "MPG(*.mpg) (*.mpg)"}
    static QStringList qtNameFilters(const QString &filter);
};

// Asks where to save a file, in a save dialog owned by `parent`'s window that
// asks before it overwrites a file. Nothing for Cancel.
std::optional<QString> askSaveFileName(
    QWidget *parent, const QString &title, const QString &suggested, const QString &nameFilter);

} // namespace qdv
