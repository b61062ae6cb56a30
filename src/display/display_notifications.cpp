// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"
#include "errors.h"

#include <QDir>
#include <cstdint>
#include <limits>

namespace qdv {

void DisplayWindow::MediaPlayer1_EndOfStream(int)
{
    try {
        windows::controller().playbackEnded();
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void DisplayWindow::MediaPlayer1_NewStream()
{
    try {
        recalcdisplay();
        AbstractController &c = windows::controller();
        c.clipLoaded();
        c.setFileNameTip(m_player->mediaInfoString(Player::ClipPath));
        ShowFileName(m_player->mediaInfoString(Player::ClipPath));
    } catch (const std::exception &) {
        // what was done stays
    }
}

void DisplayWindow::MediaPlayer1_FileChanged()
{
    try {
        windows::controller().reportChangedFile(m_player->mediaInfoString(Player::ClipPath));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

// Shows the last component of a path: the text after the last separator,
// found by a backward scan whose counter is a 16-bit number.
void DisplayWindow::ShowFileName(const QString &path)
{
    AbstractController &box = windows::controller();
    try {
        if (path.isEmpty()) {
            box.setFileName(QStringLiteral("no file"));
            return;
        }
        const QChar separator = QDir::separator();
        const qsizetype length = path.size();
        QString result;
        for (int i = 1;; ++i) {
            if (i > std::numeric_limits<std::int16_t>::max())
                throw OverflowError();
            // The first of the last i characters (the whole path once i exceeds it).
            const QChar first = path.at(i <= length ? length - i : 0);
            if (first == separator) {
                result = path.right(i - 1);
                break;
            }
        }
        box.setFileName(result);
    } catch (const std::exception &) {
        box.setFileName(QStringLiteral("no file"));
    }
}

} // namespace qdv
