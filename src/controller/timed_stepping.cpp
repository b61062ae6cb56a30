// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "conversions.h"
#include "errors.h"
#include "message_box.h"
#include "player.h"

namespace qdv {

using namespace convert;

void Controller::negateStep()
{
    changeapart->setText(doubleToText(-textToDouble(changeapart->text())));
}

void Controller::nextf_MouseDown()
{
    if (!Timer1.isActive())
        Timer1.start();
}

void Controller::nextf_MouseUp()
{
    Timer1.stop();
}

// A step text that is no number ends these two at the negation: nothing else changes.
void Controller::backf_MouseDown()
{
    try {
        negateStep();
        if (!Timer1.isActive())
            Timer1.start();
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::backf_MouseUp()
{
    try {
        negateStep();
        Timer1.stop();
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::timerplay_Click()
{
    m_quietTimerError.clear(); // started or ended anew: errors are shown again
    const bool starting = timerplay->text() == QLatin1String("timer play");
    if (starting && !clipOpen())
        return; // no clip: nothing to step through, the pictures stay as they are
    try {
        Image4_Click();
        if (starting) {
            followPlayback();
            try {
                textToDouble(changeapart->text()); // the mode needs a step that converts
            } catch (const std::exception &) {
                showStepMessage(QStringLiteral("timer error!"));
                return;
            }
            if (!Timer1.isActive())
                Timer1.start();
            timerplay->setText(QStringLiteral("stop timer"));
            Image3->setEnabled(false);
            Image5->setEnabled(false);
            Image4->setEnabled(false);
        } else {
            Timer1.stop();
            timerplay->setText(QStringLiteral("timer play"));
            Image3->setEnabled(true);
            Image5->setEnabled(true);
            Image4->setEnabled(true);
        }
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::timerint_Change()
{
    try {
        // The "1" put in place of the user's text is selected, so that what
        // the user types next replaces it (typing 50 gives 50, not 150).
        if (timerint->text().isEmpty()) {
            timerint->setText(QStringLiteral("1"));
            timerint->selectAll();
        }
        if (textToDouble(timerint->text()) < 1) {
            timerint->setText(QStringLiteral("1"));
            timerint->selectAll();
        }
        Timer1.setInterval(textToInt32(timerint->text()));
    } catch (const std::exception &) {
        // the interval stays as it was
    }
}

// Every change the user makes to a control of this window: a "timer error!"
// that was quietened may be shown again.
void Controller::watchUserChanges()
{
    for (QLineEdit *box : findChildren<QLineEdit *>())
        connect(box, &QLineEdit::textEdited, this, [this] { userChangedControl(); });
    for (QAbstractButton *button : findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::clicked, this, [this] { userChangedControl(); });
    connect(Slider1, &QSlider::actionTriggered, this, [this] { userChangedControl(); });
    for (ImageControl *image : { Image3, Image5, Image4 })
        connect(image, &ImageControl::click, this, [this] { userChangedControl(); });
}

void Controller::userChangedControl()
{
    m_quietTimerError.clear();
}

void Controller::Timer1_Timer()
{
    // A tick that arrives while a message box of a step or of an earlier tick
    // is open is skipped: boxes never pile up, and the next tick tries again.
    if (m_inTick || m_openBoxes > 0 || !clipOpen())
        return; // without a clip there is nothing to step through
    m_inTick = true;
    try {
        const int p = truth(textToDouble(slidervalue->text()) > 0);
        if (!(p < Slider1->maximum())) {
            Timer1.stop();
        } else if (textToDouble(changeapart->text()) != 0) {
            const double step = textToDouble(changeapart->text());
            const double value = Slider1->value();
            slidervalue->setText(doubleToText(step + value));
            Slider1->setValue(textToInt32(slidervalue->text()));
        }
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        if (reason != m_quietTimerError) {
            showStepMessage(QStringLiteral("timer error!"));
            m_quietTimerError = reason;
        }
    }
    m_inTick = false;
}

} // namespace qdv
