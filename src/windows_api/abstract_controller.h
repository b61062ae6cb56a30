// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QKeyEvent;

namespace qdv {

class CommonDialog;

// The controller as the other windows reach it, through windows::controller():
// a window they place themselves beside, what they tell it and what they ask
// of it. The controller window (src/controller) is the one that is.
class AbstractController : public QWidget
{
public:
    using QWidget::QWidget;

    // A key in the display window: true when it was one that steps, plays or
    // jumps, and was handled.
    virtual bool frameKey(QKeyEvent *event) = 0;
    // Opens a movie the user chose (dropped, named on the command line) as
    // the open dialog's choice would.
    virtual void openChosenFile(const QString &path) = 0;
    // Goes to frame n of the clip at `path` as a move of the slider there
    // would, when that clip is the one open (a row of the list of gaps).
    virtual void goToFrame(qint64 frame, const QString &path) = 0;

    // The display window's player reached the end of playback: the
    // position reads 0, the status "stop", the slider takes the last frame.
    virtual void playbackEnded() = 0;
    // The display window's player loaded a clip: the status says so and
    // the stepping controls are enabled.
    virtual void clipLoaded() = 0;
    // The open clip's file at `path` was cut short while it was read: one box
    // says so.
    virtual void reportChangedFile(const QString &path) = 0;
    // The file-name box (ofilename) and its tip, written by the display window.
    virtual void setFileName(const QString &text) = 0;
    virtual void setFileNameTip(const QString &tip) = 0;

    // The option window switched the unit to `unit` ("[frames]", "[sec]"):
    // the labels name it and the slider and the position text keep the
    // moment. The lengths are the clip's in the old and the new unit.
    virtual void unitChanged(const QString &unit, double lengthBefore, double lengthAfter) = 0;
    // The common dialog, which the option window opens for its colour.
    virtual CommonDialog &commonDialog() = 0;
};

} // namespace qdv
