#include "controller.h"

#include "conversions.h"
#include "errors.h"
#include "message_box.h"
#include "player.h"

namespace qdv {

using namespace convert;

namespace {
double valueOf(const QLineEdit *box)
{
    return textToDouble(box->text());
}
} // namespace

void Controller::endTimedStepping()
{
    m_quietTimerError.clear();
    Timer1.stop();
    timerplay->setText(QStringLiteral("timer play"));
}

void Controller::showStepMessage(const QString &text)
{
    struct Open
    {
        int &count;
        explicit Open(int &c) : count(c) { ++count; }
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
    } catch (const std::exception &) {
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

// One step forward (sign 1) or back (sign -1). A text that is no number or a
// result beyond 32 bits ends the step at the failing point, without a message.
void Controller::step(int sign)
{
    try {
        Image4_Click();
        double step = valueOf(changeapart);
        double value = Slider1->value();
        Slider1->setValue(doubleToInt32(value + sign * step));
        // Read again: the slider's value is now what the nested handlers left.
        step = valueOf(changeapart);
        value = Slider1->value();
        slidervalue->setText(doubleToText(value + sign * step));
        endTimedStepping();
    } catch (const std::exception &) {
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
    } catch (const std::exception &) {
    }
}

void Controller::Slider1_Click()
{
    try {
        endTimedStepping();
        slidervalue->setText(intToText(Slider1->value()));
    } catch (const std::exception &) {
    }
}

void Controller::changeapart_Change()
{
    try {
        if (changeapart->text().isEmpty()) {
            changeapart->setText(QStringLiteral("0"));
            endTimedStepping();
        }
    } catch (const std::exception &) {
    }
}

} // namespace qdv
