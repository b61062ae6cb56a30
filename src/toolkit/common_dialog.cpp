// SPDX-License-Identifier: GPL-3.0-or-later
#include "common_dialog.h"

#include "main_window.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace qdv {

namespace {

    // Qt's dialogs keep what the user did in the user's Qt settings file
    // (QtProject.conf): the file dialog its history, last folder and view when it
    // is destroyed, the colour dialog its custom colours. The program keeps
    // nothing between runs, so Qt's user settings are sent to a folder that
    // cannot exist (a path below /dev/null): nothing is written, nothing is read back.
    void keepDialogSettingsOffDisk()
    {
        static const bool done = [] {
            const QString nowhere = QStringLiteral("/dev/null/qdv-keeps-no-settings");
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
            QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
            return true;
        }();
        (void)done;
    }

    std::optional<QString> realOpen(const CommonDialog::OpenRequest &request)
    {
        keepDialogSettingsOffDisk();
        QFileDialog dialog(nullptr, request.title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // A typed name of a file that does not exist is accepted: the player decides.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(request.nameFilters);
        ownByMainWindow(dialog);
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        for (;;) {
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            const QString chosen = dialog.selectedFiles().first();
            if (!request.pathMustExist || QFileInfo(chosen).absoluteDir().exists())
                return chosen;
        }
    }

    std::optional<std::int32_t> realColor(std::int32_t initial)
    {
        keepDialogSettingsOffDisk();
        const auto c = std::uint32_t(initial);
        const QColor start(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
        QColorDialog dialog(start);
        ownByMainWindow(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QColor chosen = dialog.selectedColor();
        if (!chosen.isValid())
            return std::nullopt;
        return std::int32_t(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    }

    CommonDialog::OpenBackend &openBackend()
    {
        static CommonDialog::OpenBackend b = realOpen;
        return b;
    }

    CommonDialog::ColorBackend &colorBackend()
    {
        static CommonDialog::ColorBackend b = realColor;
        return b;
    }

} // namespace

std::optional<QString> askSaveFileName(
    QWidget *parent, const QString &title, const QString &suggested, const QString &nameFilter)
{
    keepDialogSettingsOffDisk();
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    dialog.selectFile(suggested);
    ownByParent(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void CommonDialog::setBackends(OpenBackend open, ColorBackend color)
{
    openBackend() = open ? std::move(open) : OpenBackend(realOpen);
    colorBackend() = color ? std::move(color) : ColorBackend(realColor);
}

QStringList CommonDialog::qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*"); // every file, with or without a dot
        }
        result << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return result;
}

void CommonDialog::ShowOpen()
{
    OpenRequest request { DialogTitle, qtNameFilters(Filter), FileName,
        bool(Flags & OFN_PATHMUSTEXIST) };
    const std::optional<QString> chosen = openBackend()(request);
    if (!chosen) {
        if (CancelError)
            throw DialogCancelled();
        FileName.clear();
        return;
    }
    FileName = *chosen;
}

void CommonDialog::ShowColor()
{
    const std::optional<std::int32_t> chosen = colorBackend()(Color);
    if (!chosen) {
        if (CancelError)
            throw DialogCancelled();
        return;
    }
    Color = *chosen;
}

} // namespace qdv
