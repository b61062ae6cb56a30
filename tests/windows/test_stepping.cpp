// SPDX-License-Identifier: GPL-3.0-or-later
// The stepping handlers as traces: a starting slider, text, step and maximum,
// the user's actions, and the expected controls, player writes and messages.
#include "controller.h"
#include "display.h"
#include "window_test_fixture.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTest>

using namespace qdv;
using namespace qdv::test;

namespace {

// Runs the controller's stepping handlers through a table of traces and compares the outcome.
// start() sets the controls and the scripted player p to a row's opening state, traces() carries
// out the actions one by one, and the final controls, player calls and messages are then checked
// against the row. The remaining tests cover the timer interval, error boxes, real mouse and key
// events and the Tab order. Several of them borrow a row as their starting state and pick it by
// index, so the order of the first rows matters. Any, a value outside 0 and 1, marks an
// expectation that a row leaves open.
enum : int { Any = -1 };

// One row of the table. The rows are filled by position, so a field added or moved in the middle
// shifts the values behind it. A trailing underscore marks the expected value of the field of the
// same name. The members with defaults stand last and may be left out, which means that they are
// not checked.
struct Trace
{
    const char *name;
    // start
    int slider;
    // What the position box holds. While stepping it runs one step ahead of the slider: from
    // slider 10 and "10", one ">" with step 1 gives slider 11 and "12", and the next gives 12 and
    // "13".
    const char *text;
    // Kept as text so that a row can hold a step that is no number, such as "abc", or one beyond
    // 32 bits. A negative step makes the ticks go backwards.
    const char *step;
    // The slider's maximum, thus the last position a step may reach; a step past it ends in "end
    // of file!" and sends the slider back to 0.
    int max;
    // The player's own position, which can differ from the slider. After playback a step starts
    // from it, so "moveto:80" and ">" give 81 although the slider stood at 0.
    double playerAt;
    bool timedMode; // the toggled mode is on: timer running, "stop timer", images disabled
    QStringList actions;
    // expected
    int slider_;
    // The box keeps fractions that the slider cannot: with step 2.5 from 10 the slider takes 12.5
    // rounded half to even, 12, while the box holds 12 + 2.5 = "14.5".
    const char *text_;
    const char *step_;
    // The complete log of player calls in order, so a repeated or surplus write fails the row as
    // surely as a missing one.
    QStringList calls;
    QStringList messages;
    // Where the player stood while each message was open. In "> past the end, text ahead" it is
    // 99, so the message has to come before the write of position 0.
    QList<double> playerAtMessages = {};
    int next = Any, back = Any;
    const char *caption = nullptr;
    int timer = Any, images = Any;
};

const QStringList S = { "stop" };

QStringList pos(std::initializer_list<QString> calls)
{
    return QStringList(calls);
}

// The table is a static local, built at the first call and constant from then on, so a test row
// can carry an index and take a reference to the entry. Other tests start from entries 0 (slider
// 10, maximum 100) and 3 (a step past the end); new rows therefore go behind those, or the indexes
// have to follow.
const QList<Trace> &traces()
{
    // clang-format off
    static const QList<Trace> t = {
        {"> from a text equal to the slider", 10, "10", "1", 100, 10, false, {">"},
         11, "12", "1", pos({"stop", "stop", "position 11", "position 11"}), {}, {}, 1, 1, "timer play", 0},
        {"> in steady stepping", 11, "12", "1", 100, 11, false, {">"},
         12, "13", "1", pos({"stop", "stop", "position 12"}), {}},
        {"< in steady stepping", 12, "11", "1", 100, 12, false, {"<"},
         11, "10", "1", pos({"stop", "stop", "position 11"}), {}},
        {"> past the end, text ahead", 99, "100", "1", 100, 99, false, {">"},
         0, "0", "1", pos({"stop", "stop", "stop", "position 0", "position 0"}), {"end of file!"}, {99}, 1, 1},
        {"> past the end after a drag", 99, "99", "1", 100, 99, false, {">"},
         0, "0", "1", pos({"stop", "stop", "position 100", "stop", "position 0", "position 0"}), {"end of file!"}, {100}, 1, 1},
        {"< below the start", 1, "0", "1", 100, 1, false, {"<"},
         0, "-1", "1", pos({"stop", "stop", "position 0"}), {"start of file!"}, {1}, 1, 1},
        {"a second < shows nothing", 0, "-1", "1", 100, 0, false, {"<"},
         0, "-1", "1", S, {}},
        {"> after the start: the sign changes twice", 0, "-1", "1", 100, 0, false, {">", ">"},
         1, "2", "1", pos({"stop", "stop", "stop", "position 0", "position 0", "stop", "stop", "position 1"}), {}},
        {"typing past the end", 10, "10", "1", 100, 10, false, {"type:500"},
         0, "0", "1", pos({"position 10", "position 10", "stop", "position 0", "position 0"}), {"end of file!"}, {10}, 1, 1},
        {"typing past the end at 0", 0, "0", "1", 100, 0, false, {"type:500"},
         0, "500", "1", pos({"position 0", "position 0", "position 0"}), {"end of file!"}, {}, 1, 1},
        {"typing a negative position", 10, "10", "1", 100, 10, false, {"type:-5"},
         0, "0", "-1", pos({"stop", "position 0", "position 0"}), {"start of file!"}, {10}, 1, 1},
        {"step 0.5 does not move the slider", 10, "10", "0.5", 100, 10, false, {">"},
         10, "10.5", "0.5", pos({"stop", "position 10"}), {}},
        {"step 2.5 rounds half to even", 10, "10", "2.5", 100, 10, false, {">"},
         12, "14.5", "2.5", pos({"stop", "stop", "position 12", "position 12"}), {}},
        {"an emptied step field ends timed stepping", 10, "10", "1", 100, 10, true, {"step:"},
         10, "10", "0", {}, {}, {}, Any, Any, "timer play", 0, 1},
        {"step 0 brings the text back", 10, "12", "0", 100, 10, false, {">"},
         10, "10", "0", pos({"stop", "position 10"}), {}},
        {"Max 0 and <", 0, "0", "1", 0, 0, false, {"<"},
         0, "-1", "1", pos({"stop", "position 0"}), {"start of file!"}, {0}, 1, 0},
        {"a step button ends timed stepping", 10, "10", "1", 100, 10, true, {">"},
         11, "12", "1", pos({"stop", "stop", "position 11", "position 11"}), {}, {}, Any, Any, "timer play", 0, 1},
        {"a step that is no number", 10, "10", "abc", 100, 10, false, {">", "<"},
         10, "10", "abc", pos({"stop", "stop"}), {}},
        {"a step beyond 32 bits is a step past the end", 10, "10", "99999999999", 100, 10, false, {">"},
         0, "0", "99999999999", pos({"stop", "stop", "position 100", "stop", "position 0", "position 0"}), {"end of file!"}, {100}, 1, 1},
        {"a step beyond 32 bits back is a step below the start", 10, "10", "99999999999", 100, 10, false, {"<"},
         0, "-99999999999", "99999999999", pos({"stop", "stop", "position 0", "position 0"}), {"start of file!"}, {0}, 1, 1},
        {"<-set after typing", 10, "10", "1", 100, 10, false, {"type:50", "set"},
         50, "50", "1", pos({"position 10", "position 10", "stop", "position 50"}), {}},
        {"<-set with a text that is no number", 10, "10", "1", 100, 10, false, {"type:x", "set"},
         10, "x", "1", {}, {}},
        {"a drag, then the click", 10, "14", "1", 100, 10, true, {"slider:20", "sliderclick"},
         20, "20", "1", pos({"stop", "position 20"}), {}, {}, Any, Any, "timer play", 0},

        {"timer play forward", 10, "10", "1", 100, 10, false, {"timerplay", "tick", "tick", "timerplay"},
         12, "12", "1", pos({"stop", "position 10", "stop", "position 11", "stop", "stop"}), {}, {}, Any, Any, "timer play", 0, 1},
        {"timer play through the end", 100, "100", "1", 100, 99, true, {"tick"},
         0, "0", "1", pos({"stop", "position 0", "position 0"}), {"end of file!"}, {99}, 1, 1, "timer play", 0, 1},
        {"timer play backwards to the start", 1, "1", "-2", 100, 1, true, {"tick"},
         0, "0", "2", pos({"stop", "position 0", "position 0"}), {"start of file!"}, {1}, 1, 1, "timer play", 0, 1},
        {"timer play landing on 0 keeps running", 1, "1", "-1", 100, 1, true, {"tick", "tick", "tick"},
         0, "-1", "-1", pos({"position 1", "stop", "position 0"}), {"start of file!"}, {1}, 1, 1, "stop timer", 1},
        {"timer play with step 0 moves nothing", 10, "10", "0", 100, 10, true, {"tick", "tick"},
         10, "10", "0", {}, {}, {}, Any, Any, "stop timer", 1},
        {"timer play with Max 0 stops the timer", 0, "0", "1", 0, 0, true, {"tick"},
         0, "0", "1", {}, {}, {}, Any, Any, "stop timer", 0, 0},
        {"a tick on a position that is no number", 10, "abc", "1", 100, 10, true, {"tick"},
         10, "abc", "1", {}, {"timer error!"}, {}, Any, Any, "stop timer", 1},
        {"timer play needs a step that converts", 10, "10", "-", 100, 10, false, {"timerplay"},
         10, "10", "-", S, {"timer error!"}, {}, Any, Any, "timer play", 0, 1},
        {"holding < with step 2 from 1", 1, "1", "2", 100, 1, false, {"down<", "tick", "up<"},
         0, "0", "-2", pos({"stop", "position 0", "position 0"}), {"start of file!"}, {1}, Any, Any, "timer play", 0},
        {"holding > steps forwards", 10, "10", "1", 100, 10, false, {"down>", "tick", "tick", "up>", ">"},
         13, "14", "1", pos({"position 10", "stop", "position 11", "stop", "stop", "stop", "position 13", "position 13"}), {}, {}, Any, Any, "timer play", 0},
        {"a click on < with step 1.50", 10, "10", "1.50", 100, 10, false, {"down<", "up<", "<"},
         8, "6.5", "1.5", pos({"stop", "stop", "position 8", "position 8"}), {}},
        {"< pressed with a step that is no number", 10, "10", "-", 100, 10, false, {"down<", "up<", "<"},
         10, "10", "-", S, {}, {}, Any, Any, nullptr, 0},

        // After playback a step goes on from the frame on screen ("moveto" is
        // playback moving the player).
        {"play, pause at 80, >", 0, "0", "1", 100, 0, false, {"play", "moveto:80", "pause", ">"},
         81, "82", "1", pos({"play", "pause", "stop", "stop", "position 81", "position 81"}), {}},
        {"play, then < steps back from the frame shown", 0, "0", "1", 100, 0, false, {"play", "moveto:80", "<"},
         79, "78", "1", pos({"play", "stop", "stop", "position 79", "position 79"}), {}},
        {"play, stop by the user at 30, >", 0, "0", "1", 100, 0, false, {"play", "moveto:30", "stopclick", ">"},
         31, "32", "1", pos({"play", "stop", "stop", "stop", "position 31", "position 31"}), {}},
        {"play to the end of the clip, <", 0, "0", "1", 100, 0, false, {"play", "moveto:50", "end", "<"},
         49, "48", "1", pos({"play", "stop", "stop", "position 49", "position 49"}), {}},
        {"play, then <-set goes to the typed position", 10, "10", "1", 100, 10, false, {"play", "moveto:80", "type:50", "set"},
         50, "50", "1", pos({"play", "position 10", "position 10", "stop", "position 50"}), {}},
        {"playback seen by the poll, then >", 0, "0", "1", 100, 0, false, {"state:2", "poll", "moveto:40", "state:1", ">"},
         41, "42", "1", pos({"stop", "stop", "position 41", "position 41"}), {}},
        {"play, then timer play starts from the frame shown", 0, "0", "1", 100, 0, false, {"play", "moveto:30", "timerplay", "tick"},
         31, "31", "1", pos({"play", "stop", "position 30", "stop"}), {}, {}, Any, Any, "stop timer", 1, 0},
        {"the slider follows playback once", 0, "0", "1", 100, 0, false, {"play", "moveto:80", "pause", ">", "moveto:3", ">"},
         82, "83", "1", pos({"play", "pause", "stop", "stop", "position 81", "position 81", "stop", "stop", "position 82"}), {}},

        // Without a clip, stepping and timed stepping do nothing.
        {"no clip: > and < do nothing", 0, "0", "1", 0, 0, false, {"state:6", ">", "<"},
         0, "0", "1", {}, {}},
        {"no clip: timer play does nothing", 0, "0", "1", 0, 0, false, {"state:6", "timerplay"},
         0, "0", "1", {}, {}, {}, Any, Any, "timer play", 0, 1},
        {"no clip: a running tick does nothing", 10, "10", "1", 100, 10, true, {"state:6", "tick"},
         10, "10", "1", {}, {}},
    };
    // clang-format on
    return t;
}

} // namespace

// The ticks in a trace are direct calls of Timer1_Timer(), not timeouts: a started QTimer fires
// only while the event loop runs, so the trace itself decides where its ticks fall.
class TestStepping : public WindowTest
{
    Q_OBJECT
private slots:
    void traces_data();
    void traces();
    void timerInterval_data();
    void timerInterval();
    void tickErrorOpensOneBox();
    void timerErrors_data();
    void timerErrors();
    void ticksWaitWhileAStepMessageIsOpen();
    void clickOrderOnTheButtons();
    void emptiedBoxTakesWhatIsTyped_data();
    void emptiedBoxTakesWhatIsTyped();
    void enterInThePositionBoxSets();
    void tabOrderByPlace();

private:
    void start(const Trace &t);
    void pressStepKey(const QString &via, bool forward);
};

// Puts the controls in a trace's starting state without running their handlers.
void TestStepping::start(const Trace &t)
{
    {
        // With signals on, setting one control would run its change handler, which can write to
        // the player and rewrite other controls before the starting state is complete.
        const QSignalBlocker b1(c->Slider1), b2(c->slidervalue), b3(c->changeapart);
        // The maximum goes first because setValue() clamps to the current range: a start value of
        // 100 would be cut if an earlier maximum were lower.
        c->Slider1->setMaximum(t.max);
        c->Slider1->setValue(t.slider);
        c->slidervalue->setText(QString::fromUtf8(t.text));
        c->changeapart->setText(QString::fromUtf8(t.step));
    }
    // By design five of these six start disabled, and a disabled button takes neither focus nor
    // clicks, so the key and mouse tests need them on.
    for (QWidget *w : std::initializer_list<QWidget *> {
             c->nextf, c->backf, c->Command2, c->timerplay, c->slidervalue, c->Slider1 })
        w->setEnabled(true);
    // Entered by hand and not through timerplay_Click(), which writes "stop" to the player and
    // refuses a step that does not convert.
    if (t.timedMode) {
        c->Timer1.start();
        c->timerplay->setText(QStringLiteral("stop timer"));
        for (QWidget *w : std::initializer_list<QWidget *> { c->Image3, c->Image5, c->Image4 })
            w->setEnabled(false);
    }
    p->position = t.playerAt;
    p->state = Player::Stopped; // a clip is open
    // Cleared last, so the logs hold nothing from the set-up.
    p->calls.clear();
    env().messages.clear();
}

// Every trace three ways: ">" and "<" clicked, and Right and Left pressed with
// the focus on the step button or on the display window's picture.
void TestStepping::traces_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("via");
    for (const char *via : { "click", "key on the button", "key on the picture" }) {
        // The leading :: reaches the table; inside the class, traces() is the test function.
        for (int i = 0; i < ::traces().size(); ++i) {
            // Only ">" and "<" have a key form. A row without them would run the same way again
            // under the key variants, so it is listed for "click" alone.
            const bool steps
                = ::traces()[i].actions.contains(">") || ::traces()[i].actions.contains("<");
            if (steps || QLatin1String(via) == QLatin1String("click"))
                QTest::addRow("%s, %s", ::traces()[i].name, via) << i << QString::fromLatin1(via);
        }
    }
}

// A press of Right or Left, delivered to the widget that has the focus.
void TestStepping::pressStepKey(const QString &via, bool forward)
{
    QWidget *target = via == QLatin1String("key on the picture")
        ? test::wmp().MediaPlayer1().widget()
        : static_cast<QWidget *>(forward ? c->nextf : c->backf);
    QWidget *window = target->window();
    window->show();
    // A widget gets the focus at once only in the active window, so the window is shown and
    // activated before setFocus().
    QApplication::setActiveWindow(window);
    target->setFocus();
    QTest::keyClick(target, forward ? Qt::Key_Right : Qt::Key_Left);
}

void TestStepping::traces()
{
    QFETCH(int, index);
    QFETCH(QString, via);
    const Trace &t = ::traces()[index];
    start(t);
    const bool byKey = via != QLatin1String("click");
    QList<double> playerAtMessages;
    // Called while a message is open, so it catches the player's position before the handler goes
    // on after the box.
    env().duringMessage = [&](const QString &) { playerAtMessages << p->position; };

    for (const QString &a : t.actions) {
        if (a == QLatin1String(">") && byKey)
            pressStepKey(via, true);
        else if (a == QLatin1String("<") && byKey)
            pressStepKey(via, false);
        else if (a == QLatin1String(">"))
            c->nextf_Click();
        else if (a == QLatin1String("<"))
            c->backf_Click();
        else if (a == QLatin1String("set"))
            c->Command2_Click();
        else if (a == QLatin1String("tick"))
            c->Timer1_Timer();
        else if (a == QLatin1String("timerplay"))
            c->timerplay_Click();
        else if (a == QLatin1String("down<"))
            c->backf_MouseDown();
        else if (a == QLatin1String("up<"))
            c->backf_MouseUp();
        else if (a == QLatin1String("down>"))
            c->nextf_MouseDown();
        else if (a == QLatin1String("up>"))
            c->nextf_MouseUp();
        else if (a == QLatin1String("play"))
            c->Image3_Click();
        else if (a == QLatin1String("pause"))
            c->Image5_Click();
        else if (a == QLatin1String("stopclick"))
            emit c->Image4->click();
        else if (a == QLatin1String("end"))
            test::wmp().MediaPlayer1_EndOfStream(0);
        else if (a == QLatin1String("poll"))
            c->Timer2_Timer();
        else if (a.startsWith(QLatin1String("moveto:")))
            p->position = a.mid(7).toDouble();
        else if (a.startsWith(QLatin1String("state:")))
            p->state = a.mid(6).toInt();
        else if (a == QLatin1String("sliderclick"))
            c->Slider1_Click();
        else if (a.startsWith(QLatin1String("slider:")))
            c->Slider1->setValue(a.mid(7).toInt());
        else if (a.startsWith(QLatin1String("step:")))
            c->changeapart->setText(a.mid(5));
        else if (a.startsWith(QLatin1String("type:"))) {
            // One keystroke at a time, each running the Change handler.
            const QString typed = a.mid(5);
            // Typing "500" with the slider at 10 runs the handler for "5", "50" and "500": the
            // first two write position 10 again, the third is past the maximum of 100 and brings
            // "end of file!".
            for (int n = 1; n <= typed.size(); ++n)
                c->slidervalue->setText(typed.left(n));
        } else
            QFAIL(qPrintable(QStringLiteral("unknown action ") + a));
    }

    QCOMPARE(c->Slider1->value(), t.slider_);
    QCOMPARE(c->slidervalue->text(), QString::fromUtf8(t.text_));
    QCOMPARE(c->changeapart->text(), QString::fromUtf8(t.step_));
    QCOMPARE(p->calls, t.calls);
    QCOMPARE(env().messages, t.messages);
    // An empty list means unchecked, not that no message came: "typing past the end at 0" expects
    // a message but gives no position.
    if (!t.playerAtMessages.isEmpty())
        QCOMPARE(playerAtMessages, t.playerAtMessages);
    // Any has to be sorted out first, because as a bool -1 would count as enabled.
    if (t.next != Any)
        QCOMPARE(c->nextf->isEnabled(), bool(t.next));
    if (t.back != Any)
        QCOMPARE(c->backf->isEnabled(), bool(t.back));
    if (t.caption)
        QCOMPARE(c->timerplay->text(), QString::fromUtf8(t.caption));
    if (t.timer != Any)
        QCOMPARE(c->Timer1.isActive(), bool(t.timer));
    if (t.images != Any) {
        for (QWidget *w : std::initializer_list<QWidget *> { c->Image3, c->Image5, c->Image4 })
            QCOMPARE(w->isEnabled(), bool(t.images));
    }
}

void TestStepping::timerInterval_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<int>>("intervals");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << QStringList { "0" } << QList<int> { 1 } << "1";
    // An entry below 1 is lifted to the shortest interval, 1, and the box is rewritten to match.
    QTest::newRow("0.3") << QStringList { "0.3" } << QList<int> { 1 } << "1";
    QTest::newRow("0.5") << QStringList { "0.5" } << QList<int> { 1 } << "1";
    QTest::newRow("1.5") << QStringList { "1.5" } << QList<int> { 2 } << "1.5";
    // The box passes through each partial text. 250.5 lies midway between two whole numbers and
    // goes to the even 250, as 1.5 goes to 2, while the text stays as typed.
    QTest::newRow("250.5 typed") << QStringList { "2", "25", "250", "250.", "250.5" }
                                 << QList<int> { 2, 25, 250, 250, 250 } << "250.5";
    QTest::newRow("deleted to empty")
        << QStringList { "10", "1", "" } << QList<int> { 10, 1, 1 } << "1";
    QTest::newRow("not a number") << QStringList { "abc" } << QList<int> { 100 } << "abc";
}

void TestStepping::timerInterval()
{
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, intervals);
    QList<int> seen;
    for (const QString &text : typed) {
        c->timerint->setText(text);
        seen << c->Timer1.interval();
    }
    QCOMPARE(seen, intervals);
    QTEST(c->timerint->text(), "text");
}

// Ticks that come while the error box is open do not open more boxes.
void TestStepping::tickErrorOpensOneBox()
{
    Trace t = ::traces()[0];
    start(t);
    c->slidervalue->setText(QStringLiteral("abc"));
    c->Timer1.start();
    int nested = 0;
    env().duringMessage = [&](const QString &) {
        // If each tick opened a further box, this callback would be entered again from inside
        // itself; the limit ends that and lets the comparison fail instead.
        if (nested++ < 3)
            c->Timer1_Timer();
    };
    c->Timer1_Timer();
    QCOMPARE(env().messages, QStringList { "timer error!" });
}

// After OK, ticks that fail the same way stay quiet until the user changes a
// control or starts timed stepping anew; the timer runs on all the while.
// Actions: "play" (a click on timerplay), "tick", "keys:BOX=TEXT" (the user
// selects the box's text and types TEXT).
void TestStepping::timerErrors_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("actions"); // separated by blanks
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("caption");
    QTest::newRow("a bad position: one box") << "xyz"
                                             << "1"
                                             << "play tick tick tick" << 1 << 10 << "stop timer";
    // Typing 20 lets the ticks act again but does not move the slider, so the last two go from 10
    // to 12, not on from 20.
    QTest::newRow("a good position typed: stepping goes on")
        << "xyz"
        << "1"
        << "play tick tick keys:slidervalue=20 tick tick" << 1 << 12 << "stop timer";
    QTest::newRow("still bad after typing: one more box")
        << "xyz"
        << "1"
        << "play tick keys:slidervalue=abc tick tick" << 2 << 10 << "stop timer";
    // The first tick goes from 10 to 11, the two with "x" give one box between them, and the last
    // one with step 2 reaches 13.
    QTest::newRow("a step that does not convert, then one that does")
        << "10"
        << "1"
        << "play tick keys:changeapart=x tick tick keys:changeapart=2 tick" << 1 << 13
        << "stop timer";
    QTest::newRow("stop timer after the box") << "xyz"
                                              << "1"
                                              << "play tick tick play" << 1 << 10 << "timer play";
    // The second play ends timed stepping and the third starts it anew, which makes the next
    // failing tick speak again.
    QTest::newRow("ended and started again: the box comes back")
        << "xyz"
        << "1"
        << "play tick tick play play tick tick" << 2 << 10 << "stop timer";
    QTest::newRow("another control changed: the box comes back")
        << "xyz"
        << "1"
        << "play tick keys:timerint=50 tick tick" << 2 << 10 << "stop timer";
}

void TestStepping::timerErrors()
{
    QFETCH(QString, position);
    QFETCH(QString, step);
    QFETCH(QString, actions);
    start(::traces()[0]); // slider 10, Max 100
    {
        // Set silently, so that the bad text counts as the starting state and not as a change by
        // the user.
        const QSignalBlocker b1(c->slidervalue), b2(c->changeapart);
        c->slidervalue->setText(position);
        c->changeapart->setText(step);
    }
    c->show();
    for (const QString &a : actions.split(QLatin1Char(' '))) {
        if (a == QLatin1String("play")) {
            QTest::mouseClick(c->timerplay, Qt::LeftButton);
        } else if (a == QLatin1String("tick")) {
            c->Timer1_Timer();
        } else if (a.startsWith(QLatin1String("keys:"))) {
            const QStringList parts = a.mid(5).split(QLatin1Char('='));
            // BOX has to be the object name of a line edit; the check below turns a misspelt one
            // into a failure instead of a null pointer.
            auto *box = c->findChild<QLineEdit *>(parts[0]);
            QVERIFY(box);
            box->selectAll();
            QTest::keyClicks(box, parts[1]);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown action ") + a));
        }
    }
    QTEST(int(env().messages.size()), "boxes");
    for (const QString &m : env().messages)
        QCOMPARE(m, QStringLiteral("timer error!"));
    QTEST(c->Slider1->value(), "slider");
    QTEST(c->timerplay->text(), "caption");
    // In these rows the caption and the running timer have to agree, also after an error box,
    // which does not stop the timer.
    QCOMPARE(c->Timer1.isActive(), c->timerplay->text() == QLatin1String("stop timer"));
}

void TestStepping::ticksWaitWhileAStepMessageIsOpen()
{
    start(::traces()[3]); // "> past the end, text ahead"
    c->Timer1.start(); // as while ">" is held
    QString textDuringBox;
    env().duringMessage = [&](const QString &) {
        c->Timer1_Timer();
        c->Timer1_Timer();
        textDuringBox = c->slidervalue->text();
    };
    c->nextf_Click();
    // The step itself moved the text from "100" to "101" before the message opened; a tick that
    // got through would have changed it further or opened a second box.
    QCOMPARE(textDuringBox, QStringLiteral("101"));
    QCOMPARE(env().messages, QStringList { "end of file!" });
    QCOMPARE(c->Slider1->value(), 0);
}

// Through real mouse events: MouseDown, MouseUp, then Click.
void TestStepping::clickOrderOnTheButtons()
{
    start(::traces()[0]);
    // MouseDown on "<" turns the step to -1.5 for the ticks and MouseUp turns it back, so "1.50"
    // returns as "1.5". The click then takes 10 - 1.5 = 8.5, rounded half to even to 8.
    c->changeapart->setText(QStringLiteral("1.50"));
    c->show();
    QTest::mouseClick(c->backf, Qt::LeftButton);
    QCOMPARE(c->changeapart->text(), QStringLiteral("1.5"));
    QCOMPARE(c->Slider1->value(), 8);
    QVERIFY(!c->Timer1.isActive());
    // A press released outside runs MouseDown and MouseUp but no Click.
    QTest::mousePress(c->nextf, Qt::LeftButton);
    // The press starts the timer, and the release has to stop it even outside the button, or
    // stepping would go on with nothing held.
    QVERIFY(c->Timer1.isActive());
    QTest::mouseRelease(c->nextf, Qt::LeftButton, {}, QPoint(-30, -30));
    QVERIFY(!c->Timer1.isActive());
    QCOMPARE(c->Slider1->value(), 8);
}

// Emptied by the user, the interval becomes "1" and the step "0", selected:
// what is typed next replaces it.
void TestStepping::emptiedBoxTakesWhatIsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("filled"); // what the emptied box reads
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("interval") << "timerint"
                              << "1"
                              << "50"
                              << "50";
    QTest::newRow("interval typed below 1") << "timerint"
                                            << "1"
                                            << "50"
                                            << "50";
    QTest::newRow("step") << "changeapart"
                          << "0"
                          << "5"
                          << "5";
}

void TestStepping::emptiedBoxTakesWhatIsTyped()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QLineEdit *edit = box == QLatin1String("timerint") ? c->timerint : c->changeapart;
    c->show();
    edit->setFocus();
    edit->selectAll();
    // The row's name chooses the branch: with "below" in it a 0 is typed, otherwise the selected
    // text is deleted. Renaming the row changes what it tests.
    if (QString::fromUtf8(QTest::currentDataTag()).contains(QLatin1String("below")))
        QTest::keyClicks(edit, QStringLiteral("0"));
    else
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTEST(edit->text(), "filled");
    // Depends on the filled-in text being selected: with the cursor merely at its end, "50" would
    // make "150" and "5" would make "05".
    QTest::keyClicks(edit, typed);
    QTEST(edit->text(), "text");
    if (edit == c->timerint)
        QCOMPARE(c->Timer1.interval(), typed.toInt());
}

// Enter in the position box does what "←set" does; not while "←set" is disabled.
void TestStepping::enterInThePositionBoxSets()
{
    start(::traces()[0]); // slider 10, Max 100, "←set" enabled
    c->show();
    c->slidervalue->setFocus();
    c->slidervalue->selectAll();
    QTest::keyClicks(c->slidervalue, QStringLiteral("42"));
    c->Command2->setEnabled(false);
    // The keystrokes of "42" write to the player themselves; from here on the log belongs to
    // Enter.
    p->calls.clear();
    QTest::keyClick(c->slidervalue, Qt::Key_Return);
    QCOMPARE(c->Slider1->value(), 10);
    QVERIFY(p->calls.isEmpty());
    c->Command2->setEnabled(true);
    QTest::keyClick(c->slidervalue, Qt::Key_Return);
    QCOMPARE(c->Slider1->value(), 42);
    QCOMPARE(p->calls, QStringList({ "stop", "position 42" }));
}

// Tab walks each frame left to right, top to bottom, passes over the readouts
// and the disabled controls, and comes back round.
void TestStepping::tabOrderByPlace()
{
    start(::traces()[0]); // the stepping controls enabled
    c->show();
    QVERIFY(QTest::qWaitForWindowExposed(c, stuckMs));
    c->dispstyle->setFocus();
    QStringList seen;
    // Fifteen expected stops plus up to three pictures make 18. If the pictures take no focus, the
    // walk comes back round and mid() cuts off the surplus names.
    for (int i = 0; i < 18; ++i) {
        seen << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList expected = { "dispstyle", "changeapart", "timerplay", "timerint",
        "slidervalue", "Command2", "backf", "Slider1", "nextf", "opendlg", "showtop", "Command1",
        "aboutbutton", "exit", "Command4" };
    // The transport pictures take Tab focus only if they are made focusable.
    seen.removeAll(QStringLiteral("Image3"));
    seen.removeAll(QStringLiteral("Image5"));
    seen.removeAll(QStringLiteral("Image4"));
    QCOMPARE(seen.mid(0, expected.size()), expected);
    // Being read-only does not by itself take a line edit such as ofilename out of the Tab order,
    // so the focus policy is checked as well.
    for (QWidget *readout : { c->CurrentPosition, c->selectionend, c->ofilename })
        QVERIFY(!(readout->focusPolicy() & Qt::TabFocus));
}

QTEST_MAIN(TestStepping)
#include "test_stepping.moc"
