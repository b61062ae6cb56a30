// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_test_fixture.h"

#include "about_window.h"
#include "common_dialog.h"
#include "controller.h"
#include "display.h"
#include "gaps_window.h"
#include "message_box.h"
#include "option_window.h"
#include "program_windows.h"
#include "windows.h"

#include <QCoreApplication>

namespace qdv::test {

// Gives every test function a fresh set of windows and takes it down afterwards. init() builds the
// WindowTestEnv first, so the message, program-end and player hooks are in place before the
// controller or display window is made. cleanup() runs the suite's tearDown(), deletes the
// controller, then lets the environment unload the other windows. The accessors cast the
// registry's interface references to the concrete classes.
Controller &controller()
{
    return static_cast<Controller &>(windows::controller());
}
DisplayWindow &wmp()
{
    return static_cast<DisplayWindow &>(windows::wmp());
}
OptionWindow &wmpcontroller()
{
    return dynamic_cast<OptionWindow &>(windows::wmpcontroller());
}
AboutWindow &about()
{
    return dynamic_cast<AboutWindow &>(windows::about());
}
GapsWindow &gaps()
{
    return static_cast<GapsWindow &>(windows::gaps());
}

WindowTestEnv::WindowTestEnv(bool realPlayer)
{
    installProgramWindows();
    setMessageBoxHandler([this](const QString &text) {
        messages << text;
        if (duringMessage)
            duringMessage(text);
    });
    windows::setEndProgramHandler([this] { ++programEnds; });
    if (realPlayer)
        return;
    windows::setPlayerFactory([this](QWidget *parent) {
        auto made = std::make_unique<ScriptedPlayer>(parent);
        player = made.get();
        made->log = &playerLog;
        ++playersMade;
        return made;
    });
}

WindowTestEnv::~WindowTestEnv()
{
    // The windows go while the hooks are still set, so a message box or player call during
    // unloading is still recorded. The hooks capture this, so they must be cleared before the
    // object ends.
    windows::unloadWmp();
    windows::unloadAbout();
    windows::unloadGaps();
    windows::unloadWmpcontroller();
    setMessageBoxHandler({});
    windows::setEndProgramHandler({});
    windows::setPlayerFactory({});
    CommonDialog::setBackends({}, {});
}

ScriptedPlayer &WindowTestEnv::wmpPlayer()
{
    windows::wmp();
    // Precondition: the environment was made without the real player. Otherwise no factory sets
    // player and it stays null.
    return *player;
}

WindowTest::WindowTest(WindowTestStart start)
    : m_start(start)
{
}

void WindowTest::init()
{
    m_env = std::make_unique<WindowTestEnv>(m_start.realPlayer);
    if (m_start.controller) {
        c = &controller();
        if (!m_start.statusPoll)
            c->Timer2.stop();
    }
    if (m_start.display && !m_start.realPlayer)
        p = &m_env->wmpPlayer();
    else if (m_start.display)
        windows::wmp();
    setUp();
}

void WindowTest::cleanup()
{
    tearDown();
    // Covers a controller that the test made itself, not only the one from init().
    if (windows::controllerExists())
        delete &controller();
    c = nullptr;
    p = nullptr;
    m_env.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowTest::restart()
{
    cleanup();
    init();
}

} // namespace qdv::test
