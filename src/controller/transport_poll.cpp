// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "conversions.h"
#include "errors.h"
#include "message_box.h"
#include "player.h"
#include "show_to_front.h"
#include "windows.h"

#include <QFileInfo>

namespace qdv {

using namespace convert;

void Controller::Image3_Click()
{
    try {
        player().play();
        notePlayback();
        Label2->setText(QStringLiteral("play"));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::Image5_Click()
{
    try {
        player().pause();
        Label2->setText(QStringLiteral("pause"));
    } catch (const std::exception &) {
        return;
    }
    followPlayback();
}

// Also the program's stop command, run before every step.
void Controller::Image4_Click()
{
    try {
        player().stop();
        Label2->setText(QStringLiteral("stop"));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::Image5_DblClick()
{
    try {
        player().play();
        notePlayback();
        Label2->setText(QStringLiteral("play"));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::opendlg_Click()
{
    try {
        dlgCommonDialog.DialogTitle = QStringLiteral("open file");
        dlgCommonDialog.CancelError = true;
        dlgCommonDialog.Flags = CommonDialog::OFN_OVERWRITEPROMPT | CommonDialog::OFN_HIDEREADONLY
            | CommonDialog::OFN_PATHMUSTEXIST;
        dlgCommonDialog.Filter = QStringLiteral("All(*.*)|*.*|MPG(*.mpg)|*.mpg|AVI(*.avi)|*.avi|");
        dlgCommonDialog.ShowOpen();
    } catch (const std::exception &) {
        return; // a cancel changes nothing
    }
    if (!dlgCommonDialog.FileName.isEmpty())
        openChosenFile(dlgCommonDialog.FileName);
}

void Controller::openChosenFile(const QString &path)
{
    try {
        ofilename->setText(path);
        try {
            player().open(ofilename->text());
        } catch (const std::exception &refusal) {
            // The clip that was open stays open and the display window as it was:
            // the name box names that clip again ("no file" when there is none).
            showOpenClipName();
            reportRefusedFile(path, QString::fromUtf8(refusal.what()));
            return;
        }
        // Sized for the new clip before it is first placed on screen.
        if (dispstyle->checkState() == Qt::Checked) {
            try {
                windows::wmp().fitToPlayer();
            } catch (const std::exception &error) {
                endHandler(__func__, error);
            }
        }
        showToFront(windows::wmp());
    } catch (const std::exception &) {
        // what was done stays
    }
}

void Controller::showOpenClipName()
{
    try {
        const QString open = player().mediaInfoString(Player::ClipPath);
        ofilename->setToolTip(open);
        windows::wmp().ShowFileName(open);
    } catch (const std::exception &) {
        ofilename->setText(QStringLiteral("no file"));
    }
}

// A refused file says why, in one line, and the status line says when no
// clip is left open.
void Controller::reportRefusedFile(const QString &path, const QString &reason)
{
    try {
        if (player().playState() == Player::NoClip)
            Label2->setText(QStringLiteral("no file"));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
    const QString text
        = QStringLiteral("cannot open %1: %2").arg(QFileInfo(path).fileName(), reason);
    messageBox(text.simplified()); // a name may hold line breaks: the box shows one line
}

void Controller::reportChangedFile(const QString &path)
{
    const QString text
        = QStringLiteral("%1 changed while it was read").arg(QFileInfo(path).fileName());
    showStepMessage(text.simplified()); // a name may hold line breaks: the box shows one line
}

void Controller::playbackEnded()
{
    CurrentPosition->setText(convert::intToText(0));
    Label2->setText(QStringLiteral("stop"));
    followPlayback(); // the slider takes the last frame, on screen now
}

void Controller::clipLoaded()
{
    Label2->setText(QStringLiteral("loading"));
    Label2->setText(QStringLiteral("play"));
    timerplay->setEnabled(true);
    Command2->setEnabled(true);
    nextf->setEnabled(true);
    backf->setEnabled(true);
    Slider1->setEnabled(true);
    slidervalue->setEnabled(true);
}

void Controller::setFileName(const QString &text)
{
    ofilename->setText(text);
}

void Controller::setFileNameTip(const QString &tip)
{
    ofilename->setToolTip(tip);
}

void Controller::Timer2_Timer()
{
    try {
        CurrentPosition->setText(doubleToText(player().currentPosition()));
        selectionend->setText(doubleToText(player().selectionEnd()));
        if (dispstyle->checkState() == Qt::Checked)
            windows::wmp().fitToPlayer();
        switch (doubleToInt16(player().playState())) {
        case 1:
            Label2->setText(QStringLiteral("pause"));
            break;
        case 2:
            notePlayback(); // also when the player's own controls started it
            Label2->setText(QStringLiteral("play"));
            break;
        case 6:
            Label2->setText(QStringLiteral("no file"));
            break;
        default:
            break;
        }
    } catch (const std::exception &) {
        // the tick ends; the next one starts again from the top
    }
}

} // namespace qdv
