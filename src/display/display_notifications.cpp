// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"
#include "conversions.h"
#include "display.h"
#include "errors.h"

#include <QDir>
#include <cstdint>
#include <limits>

namespace qdv {

void DisplayWindow::MediaPlayer1_EndOfStream(int)
{
    try {
        Controller &c = windows::controller();
        c.CurrentPosition->setText(convert::intToText(0));
        c.Label2->setText(QStringLiteral("stop"));
        c.followPlayback(); // the slider takes the last frame, on screen now
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void DisplayWindow::MediaPlayer1_NewStream()
{
    try {
        recalcdisplay();
        Controller &c = windows::controller();
        c.Label2->setText(QStringLiteral("loading"));
        c.Label2->setText(QStringLiteral("play"));
        c.timerplay->setEnabled(true);
        c.Command2->setEnabled(true);
        c.nextf->setEnabled(true);
        c.backf->setEnabled(true);
        c.Slider1->setEnabled(true);
        c.slidervalue->setEnabled(true);
        c.ofilename->setToolTip(m_player->mediaInfoString(Player::ClipPath));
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
    QLineEdit *box = windows::controller().ofilename;
    try {
        if (path.isEmpty()) {
            box->setText(QStringLiteral("no file"));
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
        box->setText(result);
    } catch (const std::exception &) {
        box->setText(QStringLiteral("no file"));
    }
}

} // namespace qdv
