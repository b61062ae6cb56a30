// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scripted_player.h"
#include "wait_until.h"
#include "windows.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace qdv {
class AboutWindow;
class Controller;
class DisplayWindow;
class GapsWindow;
class OptionWindow;
} // namespace qdv

namespace qdv::test {

// The registry's windows as their own classes, for a test to reach into them
// (the windows themselves see each other only as the registry's interfaces).
Controller &controller();
DisplayWindow &wmp();
OptionWindow &wmpcontroller();
AboutWindow &about();
GapsWindow &gaps();

// Puts the window registry on the player double (unless a test asks for the
// real player), records message boxes and the end of the program instead of
// showing or doing them; its end destroys every window and puts back every
// hook it replaced.
struct WindowTestEnv
{
    explicit WindowTestEnv(bool realPlayer = false);
    ~WindowTestEnv();
    WindowTestEnv(const WindowTestEnv &) = delete;
    WindowTestEnv &operator=(const WindowTestEnv &) = delete;

    // The display window's player double, creating the window if needed.
    ScriptedPlayer &wmpPlayer();

    QStringList messages;
    int programEnds = 0;
    int playersMade = 0;
    QStringList playerLog; // every player double's calls, in order
    QPointer<ScriptedPlayer> player;
    // Called while a message box is "open": lets a test act inside the box.
    std::function<void(const QString &)> duringMessage;
};

// What a suite's windows are before each of its test functions.
struct WindowTestStart
{
    bool controller = true; // the controller made
    bool statusPoll = false; // its status poll ticks by itself (else when the test says)
    bool display = true; // the display window made, on the player double
    bool realPlayer = false; // the display window's player is the real one
};

// The fixture of the tests on the windows: before each test function a fresh
// registry (WindowTestEnv) and the windows the suite starts with; after it,
// every window destroyed, every hook put back and the deferred deletes done,
// so that no test sees what the one before it left. A suite derives from it
// and adds its own steps in setUp() and tearDown().
class WindowTest : public QObject
{
    Q_OBJECT

protected:
    explicit WindowTest(WindowTestStart start = {});

    // A suite's own steps, after the fixture's set-up and before its tear-down.
    virtual void setUp() { }
    virtual void tearDown() { }

    // Ends this test's windows and starts afresh, as between two test functions.
    void restart();

    WindowTestEnv &env() { return *m_env; }

    Controller *c = nullptr; // the controller, when the suite starts with it
    ScriptedPlayer *p = nullptr; // the display window's player double, when it starts with one

private slots:
    void init();
    void cleanup();

private:
    const WindowTestStart m_start;
    std::unique_ptr<WindowTestEnv> m_env;
};

} // namespace qdv::test
