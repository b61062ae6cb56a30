// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame_saving.h"

#include "common_dialog.h"
#include "frame_description.h"
#include "message_box.h"
#include "png_encoder.h"
#include "video_frame.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>

namespace qdv::frame_saving {

namespace {

    // Digits of the frame number in a default name.
    constexpr int nameDigits = 6;

    std::optional<QString> realDialog(QWidget *parent, const QString &suggested)
    {
        return askSaveFileName(
            parent, QStringLiteral("Save frame as PNG"), suggested, QStringLiteral("PNG (*.png)"));
    }

    SaveDialog &dialog()
    {
        // The dialog in use, handed out by reference so that setSaveDialog can replace it for
        // later saves.
        static SaveDialog d = realDialog;
        return d;
    }

    // The folder of the last frame saved; kept for the session only, never stored.
    QString &lastFolder()
    {
        static QString folder;
        return folder;
    }

    // The QByteArray copies the bytes, as the vector ends with this function. Encoding errors pass
    // to the callers, which both catch them.
    QByteArray pngBytes(const media::VideoFrame &frame)
    {
        const std::vector<uint8_t> png = media::encodePng(frame);
        return QByteArray(reinterpret_cast<const char *>(png.data()), qsizetype(png.size()));
    }

} // namespace

QString defaultName(const QString &clipPath, long long frame)
{
    // Only the last suffix is dropped: "a.b.mp4" at frame 123 gives "a.b_000123.png". The clip's
    // name is joined with + and not put through arg(), so a "%1" in it stays as it is. Six digits
    // is a minimum width; a longer number is not cut.
    const QString base = QFileInfo(clipPath).completeBaseName();
    return (base.isEmpty() ? QStringLiteral("frame") : base) + QLatin1Char('_')
        + QStringLiteral("%1").arg(frame, nameDigits, 10, QLatin1Char('0'))
        + QStringLiteral(".png");
}

QString writePng(const media::VideoFrame &frame, const QString &path)
{
    // Encoding comes before the file is opened, so a frame that cannot be encoded leaves the path
    // untouched.
    QByteArray png;
    try {
        png = pngBytes(frame);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // A short write counts as a failure. The reason is taken before cancelling, and the temporary
    // file is dropped, so a file already at the path keeps its content.
    if (file.write(png) != png.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // Only commit() puts the new file in place, so its failure has to be reported like a failed
    // write.
    if (!file.commit())
        return file.errorString();
    return QString();
}

void saveAs(QWidget *parent, const media::VideoFrame &frame, const QString &clipPath)
{
    const QString folder
        = lastFolder().isEmpty() ? QFileInfo(clipPath).absolutePath() : lastFolder();
    const QString suggested = QDir(folder).filePath(defaultName(clipPath, frame.index()));
    const std::optional<QString> chosen = dialog()(parent, suggested);
    // Cancelling leaves the remembered folder as it was.
    if (!chosen || chosen->isEmpty())
        return;
    // Remembered before writing, so the next dialog starts in this folder even if the save fails.
    lastFolder() = QFileInfo(*chosen).absolutePath();
    const QString reason = writePng(frame, *chosen);
    if (!reason.isEmpty()) {
        // Both values go into one arg() call, so a "%2" inside the file name is not taken for the
        // place of the reason.
        const QString text
            = QStringLiteral("cannot save %1: %2").arg(QFileInfo(*chosen).fileName(), reason);
        // simplified() turns line breaks and runs of spaces in the reason into single spaces,
        // giving a one-line message.
        messageBox(text.simplified());
    }
}

// The same picture as the saved file: decoded from the very PNG bytes.
void copyPicture(const media::VideoFrame &frame)
{
    // When encoding throws, the clipboard keeps what it held and the reason is shown.
    try {
        QImage picture;
        if (picture.loadFromData(pngBytes(frame), "PNG"))
            QGuiApplication::clipboard()->setImage(picture);
    } catch (const std::exception &error) {
        messageBox(
            QStringLiteral("cannot copy the frame: %1").arg(QString::fromUtf8(error.what())));
    }
}

void copyPosition(const media::VideoFrame &frame)
{
    QGuiApplication::clipboard()->setText(positionText(frame.index(), frame.time()));
}

void setSaveDialog(SaveDialog d)
{
    // The parameter is wrapped again when empty because calling an empty std::function would throw
    // in saveAs.
    dialog() = d ? std::move(d) : SaveDialog(realDialog);
}

} // namespace qdv::frame_saving
