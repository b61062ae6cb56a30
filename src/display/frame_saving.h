// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace media {
class VideoFrame;
}

namespace qdv::frame_saving {

// The name a saved frame is offered under: the clip's name and the frame
// number, "clip_000123.png".
QString defaultName(const QString &clipPath, long long frame);

// Writes the frame as PNG at its own size, through a temporary file renamed
// over `path` once complete. Returns "" when written, else why not.
QString writePng(const media::VideoFrame &frame, const QString &path);

// Asks where to save the frame (a save dialog that starts in the folder used
// last in this session) and writes it there; a failure is reported with its
// reason in the message box.
void saveAs(QWidget *parent, const media::VideoFrame &frame, const QString &clipPath);

// Puts the frame's picture, or its number and time, on the clipboard.
void copyPicture(const media::VideoFrame &frame);
void copyPosition(const media::VideoFrame &frame);

// Tests answer the save dialog: given the suggested path, the chosen one or
// nothing for Cancel. An empty function restores the real dialog.
using SaveDialog = std::function<std::optional<QString>(QWidget *parent, const QString &suggested)>;
void setSaveDialog(SaveDialog dialog);

} // namespace qdv::frame_saving
