// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the controller and of the display window, as real key events
// to the widget that has the focus: the controls, the player's calls and the
// messages they leave. And the slider's drag: the positions asked while the
// thumb moves and the release.
#include "controller.h"
#include "display.h"
#include "window_test_fixture.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTest>

using namespace qdv;
using namespace qdv::test;

namespace {

// Sends key events to a focused control or to the player's picture and compares the slider, the
// text boxes, the recorded player calls and the messages with what is expected. Most keys are rows
// of one table: keys_data() hands out row numbers, and keys() prepares the controls with their
// signals blocked, gives the focus, empties the records and only then sends the key. Separate
// tests cover auto-repeat, disabled step buttons and a slider drag, which need more than one
// event. setUp() supplies the enabled controls and the slider range that they build on.
struct KeyCase
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Any other name is looked up among the controller's children, and one that matches nothing
    // fails the row.
    const char *focus; // a control's name, "picture" for the player's widget
    int slider;
    const char *text;
    // Text put in the changeapart box; Shift multiplies it by ten, so step 2 from 10 lands on 30.
    const char *step;
    const char *unit; // Label13
    // The Space rows depend on it: 1 expects "play" and 2 expects "pause".
    int state; // the player's play state
    // expected
    int slider_;
    // After a step in frames that stays within the range, the text ends one step beyond the
    // slider: from 10 with step 1, Right gives slider 11 and text "12". The row that types into
    // changeapart does not compare this field.
    const char *text_;
    // Compared as a whole, so order and repeats count; an empty list demands that the player is
    // not called.
    QStringList calls;
    // Rows that leave this out require that no message appears.
    QStringList messages = {};
};

// The list is static, so the row names and the reference held by keys() stay valid between calls.
// Values in a row follow the order of the struct's fields. In the row past the end, 95 plus ten
// steps exceeds the maximum of 100: the player is asked for 100, then the message appears and
// slider and text finish at 0.
const QList<KeyCase> &cases()
{
    // clang-format off
    static const QList<KeyCase> k = {
        {"Right on >", Qt::Key_Right, {}, "nextf", 10, "10", "1", "[frames]", 0,
         11, "12", {"stop", "stop", "position 11", "position 11"}},
        {"Left on the slider", Qt::Key_Left, {}, "Slider1", 12, "11", "1", "[frames]", 0,
         11, "10", {"stop", "stop", "position 11"}},
        {"Right on the picture", Qt::Key_Right, {}, "picture", 11, "12", "2", "[frames]", 0,
         13, "15", {"stop", "stop", "position 13", "position 13"}},
        {"Shift+Right: ten steps", Qt::Key_Right, Qt::ShiftModifier, "nextf", 10, "10", "2", "[frames]", 0,
         30, "50", {"stop", "stop", "position 30", "position 30"}},
        {"Shift+Left on the picture", Qt::Key_Left, Qt::ShiftModifier, "picture", 50, "50", "2", "[frames]", 0,
         30, "10", {"stop", "stop", "position 30", "position 30"}},
        {"Shift+Right past the end", Qt::Key_Right, Qt::ShiftModifier, "picture", 95, "95", "1", "[frames]", 0,
         0, "0", {"stop", "stop", "position 100", "stop", "position 0", "position 0"}, {"end of file!"}},
        {"period: one frame whatever the step", Qt::Key_Period, {}, "backf", 10, "10", "5", "[frames]", 0,
         11, "12", {"stop", "stop", "position 11", "position 11"}},
        {"comma on the picture", Qt::Key_Comma, {}, "picture", 10, "10", "5", "[frames]", 0,
         9, "8", {"stop", "stop", "position 9", "position 9"}},
        {"comma in seconds: the player steps a frame", Qt::Key_Comma, {}, "picture", 10, "10", "5", "[sec]", 0,
         10, "10", {"stop", "frames -1"}},
        {"Space plays", Qt::Key_Space, {}, "Slider1", 10, "10", "1", "[frames]", 1,
         10, "10", {"play"}},
        {"Space pauses on the picture", Qt::Key_Space, {}, "picture", 10, "10", "1", "[frames]", 2,
         10, "10", {"pause"}},
        {"Space on a focused button presses it", Qt::Key_Space, {}, "Command4", 10, "10", "1", "[frames]", 1,
         10, "10", {"controls23 0", "controls1086 0"}},
        {"Home", Qt::Key_Home, {}, "nextf", 50, "51", "1", "[frames]", 2,
         0, "0", {"stop", "position 0"}},
        {"End on the picture", Qt::Key_End, {}, "picture", 50, "51", "1", "[frames]", 0,
         100, "100", {"stop", "position 100"}},
        {"Home at 0 brings the player back", Qt::Key_Home, {}, "Slider1", 0, "0", "1", "[frames]", 2,
         0, "0", {"stop", "position 0"}},
        {"Right in the position box edits the text", Qt::Key_Right, {}, "slidervalue", 10, "10", "1", "[frames]", 0,
         10, "10", {}},
        {"period in the step box is typed", Qt::Key_Period, {}, "changeapart", 10, "10", "1", "[frames]", 0,
         10, "10", {}},
        {"Ctrl+Right is no step", Qt::Key_Right, Qt::ControlModifier, "picture", 10, "10", "1", "[frames]", 0,
         10, "10", {}},
    };
    // clang-format on
    return k;
}

} // namespace

// setUp() and focusTarget() are kept out of the private slots because QTest would run them as
// tests.
class TestKeys : public WindowTest
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void heldKeyRepeatsTheStep();
    void disabledStepsIgnoreTheirKeys();
    void dragAsksEachPositionAndReleaseLands();

private:
    void setUp() override;
    QWidget *focusTarget(const char *focus);
};

// A clip is open and everything that steps is enabled.
void TestKeys::setUp()
{
    p->state = Player::Stopped; // a clip is open
    // A disabled widget cannot take the focus, and a disabled step button also makes its keys do
    // nothing.
    for (QWidget *w : std::initializer_list<QWidget *> {
             c->nextf, c->backf, c->Command2, c->timerplay, c->slidervalue, c->Slider1 })
        w->setEnabled(true);
    // Rows reach 100, so the range must include it; blocking the signals keeps handlers from
    // running during the preparation.
    const QSignalBlocker b(c->Slider1);
    c->Slider1->setMaximum(100);
}

// Returns null for an unknown name. The window is shown and made active before the focus is set,
// as otherwise QApplication would not report the target as its focus widget.
QWidget *TestKeys::focusTarget(const char *focus)
{
    QWidget *target = QLatin1String(focus) == QLatin1String("picture")
        ? test::wmp().MediaPlayer1().widget()
        : c->findChild<QWidget *>(QLatin1String(focus));
    if (!target)
        return nullptr;
    QWidget *window = target->window();
    window->show();
    QApplication::setActiveWindow(window);
    target->setFocus();
    return target;
}

void TestKeys::keys_data()
{
    // Only the index travels through the test data, so KeyCase needs no metatype.
    QTest::addColumn<int>("index");
    for (int i = 0; i < ::cases().size(); ++i)
        QTest::newRow(::cases()[i].name) << i;
}

void TestKeys::keys()
{
    QFETCH(int, index);
    const KeyCase &k = ::cases()[index];
    {
        // Unblocked, these writes would run the change handlers, which could alter the other
        // starting values. The block ends before the key is sent because the handlers must run
        // again by then.
        const QSignalBlocker b1(c->Slider1), b2(c->slidervalue), b3(c->changeapart);
        c->Slider1->setValue(k.slider);
        c->slidervalue->setText(QString::fromUtf8(k.text));
        c->changeapart->setText(QString::fromUtf8(k.step));
    }
    c->Label13->setText(QString::fromUtf8(k.unit));
    p->state = k.state;
    QWidget *target = focusTarget(k.focus);
    QVERIFY(target);
    QCOMPARE(QApplication::focusWidget(), target);
    // The cursor at the end of a text box, so that a Right there moves nothing.
    if (auto *box = qobject_cast<QLineEdit *>(target))
        box->end(false);
    // Emptied last, so that nothing left by the preparation, the showing or the focus change
    // counts as an effect of the key.
    p->calls.clear();
    env().messages.clear();

    QTest::keyClick(target, k.key, k.modifiers);

    QCOMPARE(p->calls, k.calls);
    QCOMPARE(env().messages, k.messages);
    QCOMPARE(c->Slider1->value(), k.slider_);
    // The period is typed at the end of "1", which gives "1."; this box is checked in place of the
    // position text.
    if (qobject_cast<QLineEdit *>(target) == c->changeapart)
        QCOMPARE(c->changeapart->text(), QStringLiteral("1."));
    else
        QCOMPARE(c->slidervalue->text(), QString::fromUtf8(k.text_));
}

// The keyboard's auto-repeat: each repeated press is one more step.
void TestKeys::heldKeyRepeatsTheStep()
{
    {
        const QSignalBlocker b1(c->Slider1), b2(c->slidervalue);
        c->Slider1->setValue(20);
        c->slidervalue->setText(QStringLiteral("20"));
    }
    QWidget *picture = focusTarget("picture");
    p->calls.clear();
    QTest::keyPress(picture, Qt::Key_Left);
    for (int i = 0; i < 4; ++i) {
        // The last argument marks the event as an auto-repeat, as a held key produces.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(picture, &repeat);
    }
    QTest::keyRelease(picture, Qt::Key_Left);
    // One press and four repeats are five steps of 1, from 20 down to 15; the text is one step
    // further on, at 14.
    QCOMPARE(c->Slider1->value(), 15);
    QCOMPARE(c->slidervalue->text(), QStringLiteral("14"));
    QCOMPARE(p->calls.filter(QStringLiteral("position")).last(), QStringLiteral("position 15"));
}

// As for the buttons: a disabled ">" or "<" takes no step from its keys.
void TestKeys::disabledStepsIgnoreTheirKeys()
{
    // Turning off ">" alone must stop both Right and the period, since either key steps forwards.
    c->nextf->setEnabled(false);
    QWidget *picture = focusTarget("picture");
    p->calls.clear();
    QTest::keyClick(picture, Qt::Key_Right);
    QTest::keyClick(picture, Qt::Key_Period);
    QCOMPARE(p->calls, QStringList());
    QCOMPARE(c->Slider1->value(), 0);
    // The "<" button is still enabled, so this shows that keys do reach the picture and that the
    // silence before came from the disabled button. At 0 the slider has no room to move, yet the
    // player is still asked for position 0.
    QTest::keyClick(picture, Qt::Key_Left);
    QCOMPARE(p->calls, QStringList({ "stop", "position 0" }));
}

// While the thumb is dragged each position it reaches is asked for; the
// release runs the slider's Change handler once, as without the drag.
void TestKeys::dragAsksEachPositionAndReleaseLands()
{
    {
        const QSignalBlocker b1(c->Slider1), b2(c->slidervalue);
        c->Slider1->setValue(10);
        c->slidervalue->setText(QStringLiteral("10"));
    }
    c->show();
    p->calls.clear();
    // Puts the slider in its dragging state without mouse events, so that each new position is
    // reported as a move of the thumb.
    c->Slider1->setSliderDown(true);
    for (int at : { 14, 20, 35 })
        c->Slider1->setSliderPosition(at);
    QCOMPARE(p->calls,
        QStringList({ "stop", "position 14", "stop", "position 20", "stop", "position 35" }));
    QCOMPARE(c->Slider1->value(), 10); // the value waits for the release
    QCOMPARE(c->slidervalue->text(), QStringLiteral("10"));
    // Cleared so that the calls made by the release are checked apart from those of the drag.
    p->calls.clear();
    // Letting go turns the waiting position into the value, a single change from 10 to 35, so one
    // "stop" and one "position 35" follow although 35 was already asked for during the drag.
    c->Slider1->setSliderDown(false);
    QCOMPARE(c->Slider1->value(), 35);
    QCOMPARE(c->slidervalue->text(), QStringLiteral("35"));
    QCOMPARE(p->calls, QStringList({ "stop", "position 35" }));
}

// Widgets, focus and active windows need a full QApplication, which this macro creates.
QTEST_MAIN(TestKeys)
#include "test_keys.moc"
