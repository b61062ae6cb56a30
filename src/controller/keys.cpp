// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the controller and of the display window. Every key runs the
// handlers the buttons and the slider run, so a key leaves the controls, the
// player and the messages exactly as the matching click does.
#include "controller.h"

#include "conversions.h"
#include "errors.h"
#include "image_control.h"
#include "player.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

namespace qdv {

namespace {

    enum class KeyAction {
        Forward,
        Back,
        Forward10,
        Back10,
        FrameForward,
        FrameBack,
        PlayPause,
        First,
        Last
    };

    struct KeyRow
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyAction action;
    };

    // Shift+arrow steps ten times the step size; the one-frame keys ignore the unit.
    constexpr double bigStepTimes = 10;

    // clang-format off
const KeyRow kKeys[] = {
    {Qt::Key_Right, Qt::NoModifier, KeyAction::Forward},
    {Qt::Key_Left, Qt::NoModifier, KeyAction::Back},
    {Qt::Key_Right, Qt::ShiftModifier, KeyAction::Forward10},
    {Qt::Key_Left, Qt::ShiftModifier, KeyAction::Back10},
    {Qt::Key_Period, Qt::NoModifier, KeyAction::FrameForward},
    {Qt::Key_Comma, Qt::NoModifier, KeyAction::FrameBack},
    {Qt::Key_Space, Qt::NoModifier, KeyAction::PlayPause},
    {Qt::Key_Home, Qt::NoModifier, KeyAction::First},
    {Qt::Key_End, Qt::NoModifier, KeyAction::Last},
};
    // clang-format on

    const KeyRow *findKey(const QKeyEvent *event)
    {
        // The keypad's arrows, Home and End count as the others.
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        for (const KeyRow &row : kKeys) {
            if (row.key == event->key() && row.modifiers == modifiers)
                return &row;
        }
        return nullptr;
    }

    // A focused button or picture keeps Space for pressing itself.
    bool spaceBelongsTo(const QWidget *focus)
    {
        return qobject_cast<const QAbstractButton *>(focus)
            || qobject_cast<const ImageControl *>(focus);
    }

} // namespace

// The keys work wherever the focus is in this window except in a text box,
// where they edit the text.
void Controller::installFrameKeys()
{
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>()) {
        if (!qobject_cast<QLineEdit *>(child))
            child->installEventFilter(this);
    }
}

bool Controller::frameKey(QKeyEvent *event)
{
    const KeyRow *row = findKey(event);
    if (!row)
        return false;
    if (row->action == KeyAction::PlayPause && spaceBelongsTo(QApplication::focusWidget()))
        return false;
    // Like the buttons: nothing happens while the control a key stands for is disabled.
    switch (row->action) {
    case KeyAction::Forward:
    case KeyAction::Forward10:
    case KeyAction::FrameForward:
        if (!nextf->isEnabled())
            return true;
        break;
    case KeyAction::Back:
    case KeyAction::Back10:
    case KeyAction::FrameBack:
        if (!backf->isEnabled())
            return true;
        break;
    case KeyAction::PlayPause:
        if (!Image3->isEnabled())
            return true;
        break;
    case KeyAction::First:
    case KeyAction::Last:
        if (!Slider1->isEnabled())
            return true;
        break;
    }
    switch (row->action) {
    case KeyAction::Forward:
        nextf_Click();
        break;
    case KeyAction::Back:
        backf_Click();
        break;
    case KeyAction::Forward10:
        step(1, bigStepTimes);
        break;
    case KeyAction::Back10:
        step(-1, bigStepTimes);
        break;
    case KeyAction::FrameForward:
        stepOneFrame(1);
        break;
    case KeyAction::FrameBack:
        stepOneFrame(-1);
        break;
    case KeyAction::PlayPause:
        togglePlay();
        break;
    case KeyAction::First:
        goToEnd(false);
        break;
    case KeyAction::Last:
        goToEnd(true);
        break;
    }
    return true;
}

// In frames the slider's unit is one frame: a step of exactly 1. In seconds
// the slider holds whole seconds, so the player alone moves by one frame.
bool Controller::unitIsSeconds() const
{
    return Label13->text() == QLatin1String("[sec]");
}

void Controller::stepOneFrame(int sign)
{
    if (!unitIsSeconds()) {
        step(sign, 1, true);
        return;
    }
    Image4_Click();
    endTimedStepping();
    try {
        player().stepFrames(sign);
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::togglePlay()
{
    bool playing = false;
    try {
        playing = player().playState() == Player::Playing;
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
    if (playing)
        Image5_Click();
    else
        Image3_Click();
}

// As the slider's own Home and End keys: the thumb moves to an end, then the
// position follows as after a click on the slider. A thumb already there
// still brings the player back to it (after playback, for instance).
void Controller::goToEnd(bool last)
{
    moveSliderTo(last ? Slider1->maximum() : 0);
}

void Controller::moveSliderTo(int target)
{
    if (Slider1->value() != target) {
        Slider1->setValue(target);
        Slider1_Click();
        return;
    }
    Image4_Click();
    Slider1_Click();
    try {
        player().setCurrentPosition(double(Slider1->value()));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

// In frames the slider goes there; in seconds it holds whole seconds, so the
// player alone goes to the frame.
void Controller::goToFrame(qint64 frame, const QString &path)
{
    try {
        if (player().mediaInfoString(Player::ClipPath) != path)
            return;
        if (!unitIsSeconds()) {
            moveSliderTo(int(std::clamp<qint64>(frame, 0, Slider1->maximum())));
            return;
        }
        Image4_Click();
        endTimedStepping();
        player().goToFrame(frame);
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

} // namespace qdv
