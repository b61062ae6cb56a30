// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "conversions.h"
#include "errors.h"
#include "message_box.h"
#include "player.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qdv {

using namespace convert;

namespace {
    double valueOf(const QLineEdit *box)
    {
        return textToDouble(box->text());
    }

    // A step's target as a whole position: beyond the 32-bit range it is simply
    // past the end (or below the start), as the slider and the end tests take it.
    std::int32_t clampedPosition(double target)
    {
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        if (std::isnan(target))
            throw InvalidValueError();
        return doubleToInt32(std::clamp(target, lowest, highest));
    }
} // namespace

// Ends timed stepping and gives play, pause and stop back: whatever ended the
// mode (the end of the clip, an open, a step button), the user is not left
// without the transport pictures.
void Controller::endTimedStepping()
{
    m_quietTimerError.clear();
    Timer1.stop();
    timerplay->setText(QStringLiteral("timer play"));
    Image3->setEnabled(true);
    Image5->setEnabled(true);
    Image4->setEnabled(true);
}

void Controller::showStepMessage(const QString &text)
{
    struct Open
    {
        int &count;
        explicit Open(int &c)
            : count(c)
        {
            ++count;
        }
        ~Open() { --count; }
    } open(m_openBoxes);
    messageBox(text);
}

void Controller::selectionend_Change()
{
    try {
        const std::int32_t max = doubleToInt32(player().selectionEnd());
        if (max < 0)
            throw InvalidValueError(); // the slider's minimum stays 0
        Slider1->setMaximum(max);
    } catch (const std::exception &) {
        // Max keeps its old value
    }
}

void Controller::Slider1_Change()
{
    // The bound tests read the position text, which still holds what it held
    // before the slider moved (or what a step wrote).
    try {
        Image4_Click();
        if (valueOf(slidervalue) > double(Slider1->maximum())) {
            endTimedStepping();
            Slider1->setValue(0);
            slidervalue->setText(QStringLiteral("0"));
        }
        if (valueOf(slidervalue) < 0) {
            endTimedStepping();
            Slider1->setValue(0);
            slidervalue->setText(QStringLiteral("0"));
            changeapart->setText(doubleToText(-valueOf(changeapart)));
        }
    } catch (const std::exception &) {
        // straight to the copy below, which replaces a bad text by the value
    }
    try {
        slidervalue->setText(intToText(Slider1->value()));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::slidervalue_Change()
{
    try {
        if (valueOf(slidervalue) > double(Slider1->maximum())) {
            showStepMessage(QStringLiteral("end of file!"));
            nextf->setEnabled(false);
            backf->setEnabled(true);
            Slider1->setValue(0);
        }
        if (valueOf(slidervalue) < 0) {
            showStepMessage(QStringLiteral("start of file!"));
            nextf->setEnabled(true);
            backf->setEnabled(false);
            // One below the minimum: the slider ends at 0 and runs its Change
            // handler only when it was not there already.
            Slider1->setValue(-1);
        }
        const int p = truth(valueOf(slidervalue) > 0);
        if (p < Slider1->maximum()) {
            nextf->setEnabled(true);
            backf->setEnabled(true);
        }
        // The player is given the slider's value, never the text's.
        player().setCurrentPosition(double(Slider1->value()));
    } catch (const std::exception &) {
        // ends silently; the player write does not happen
    }
}

// One step forward (sign 1) or back (sign -1) by the step text times `times`,
// or by exactly one unit of the slider (`oneUnit`, the one-frame keys in
// frames). A text that is no number or a result beyond 32 bits ends the step at
// the failing point, without a message.
void Controller::step(int sign, double times, bool oneUnit)
{
    if (!clipOpen())
        return; // no clip: nothing to step through
    const auto stepSize = [&] { return oneUnit ? 1.0 : valueOf(changeapart) * times; };
    try {
        Image4_Click();
        followPlayback();
        double step = stepSize();
        double value = Slider1->value();
        Slider1->setValue(clampedPosition(value + sign * step));
        // Read again: the slider's value is now what the nested handlers left.
        step = stepSize();
        value = Slider1->value();
        slidervalue->setText(doubleToText(value + sign * step));
        endTimedStepping();
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::nextf_Click()
{
    step(1);
}

void Controller::backf_Click()
{
    step(-1);
}

void Controller::Command2_Click()
{
    try {
        Slider1->setValue(textToInt32(slidervalue->text()));
        player().setCurrentPosition(double(Slider1->value()));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::Slider1_Click()
{
    try {
        endTimedStepping();
        slidervalue->setText(intToText(Slider1->value()));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::changeapart_Change()
{
    try {
        if (changeapart->text().isEmpty()) {
            changeapart->setText(QStringLiteral("0"));
            // Selected, so that what the user types next replaces it.
            changeapart->selectAll();
            endTimedStepping();
        }
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

// A switch of the unit keeps the moment: the slider and the position text are
// converted by the clip's mean rate (its length in the new unit over its length
// in the old; 150 frames of a 25 fps clip become 6 s) and rounded half to even,
// as every position is. The slider's range follows first, so that the new value
// is not clamped to the old one; the writes run no handlers, the player stays.
void Controller::keepMomentInNewUnit(double lengthBefore, double lengthAfter)
{
    if (!(lengthBefore > 0) || !(lengthAfter > 0) || lengthBefore == lengthAfter)
        return;
    const double scale = lengthAfter / lengthBefore;
    const QSignalBlocker sliderQuiet(Slider1);
    const QSignalBlocker textQuiet(slidervalue);
    try {
        const std::int32_t value = clampedPosition(Slider1->value() * scale);
        selectionend_Change();
        Slider1->setValue(value);
        slidervalue->setText(intToText(clampedPosition(valueOf(slidervalue) * scale)));
    } catch (const std::exception &) {
        // a position text that is no number stays as typed
    }
}

bool Controller::clipOpen()
{
    try {
        return player().playState() != Player::NoClip;
    } catch (const std::exception &) {
        return false;
    }
}

void Controller::notePlayback()
{
    m_playedSinceStep = true;
}

// After playback the slider and the position text take the frame on screen,
// once: a step then goes on from the picture the user sees. The writes run no
// handlers (the player is already there); while no playback has happened since
// the last step nothing changes, so the position text stays one step ahead.
void Controller::unitChanged(const QString &unit, double lengthBefore, double lengthAfter)
{
    Label13->setText(unit);
    Label3->setText(QStringLiteral("current position ") + unit);
    Label4->setText(QStringLiteral("all ") + unit);
    keepMomentInNewUnit(lengthBefore, lengthAfter);
}

void Controller::followPlayback()
{
    if (!m_playedSinceStep)
        return;
    try {
        const std::int32_t shown = clampedPosition(player().currentPosition());
        m_playedSinceStep = false;
        const QSignalBlocker sliderQuiet(Slider1);
        const QSignalBlocker textQuiet(slidervalue);
        Slider1->setValue(shown);
        slidervalue->setText(intToText(Slider1->value()));
    } catch (const std::exception &) {
        // a player without a position leaves the controls as they are
    }
}

} // namespace qdv
