// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows.h"

#include "about_window.h"
#include "controller.h"
#include "display.h"
#include "file_drop.h"
#include "gaps_window.h"
#include "option_window.h"
#include "player_factory.h"

#include <QCoreApplication>
#include <QPointer>

namespace qdv::windows {

namespace {

    // Holds at most one window of its type. The QPointer turns null when the window is destroyed
    // elsewhere, so a deleted window counts as absent and get builds a new one.
    template<typename Window>
    struct Slot
    {
        QPointer<Window> window {};
        // The controller and the display window take files dropped on them.
        bool takesDrops = false;

        bool exists() const { return !window.isNull(); }

        template<typename... Args>
        Window &get(Args &&...args)
        {
            // The arguments matter only when a window is built: a changed player factory reaches
            // the next display window, not the present one.
            if (!window) {
                // The slot is filled only after the constructor returns, so a constructor must not
                // call its own accessor: it would find the slot empty and build another window.
                window = new Window(std::forward<Args>(args)...);
                if (takesDrops)
                    acceptFileDrops(window);
            }
            return *window;
        }

        void unload()
        {
            // Forget first, so that anything the destruction sets off builds a new window.
            Window *w = window.data();
            window.clear();
            // Deleting null does nothing, so an absent window may be unloaded.
            delete w;
        }

        bool forget(QWidget *w)
        {
            // A late call from an old window's destructor does not match the window that has
            // replaced it, so the new one stays registered.
            if (window.data() != w)
                return false;
            window.clear();
            return true;
        }
    };

    // The slots do not own their windows: destroying a slot at program end deletes none.
    Slot<Controller> s_controller { .takesDrops = true };
    Slot<DisplayWindow> s_wmp { .takesDrops = true };
    Slot<OptionWindow> s_wmpcontroller;
    Slot<AboutWindow> s_about;
    Slot<GapsWindow> s_gaps;

    // exit(), not quit(): Qt's quit() would close every window first.
    void exitProgram()
    {
        QCoreApplication::exit(0);
    }

    PlayerFactory &playerFactory()
    {
        static PlayerFactory factory = createPlayer;
        return factory;
    }

    std::function<void()> &endHandler()
    {
        static std::function<void()> handler = exitProgram;
        return handler;
    }

} // namespace

AbstractController &controller()
{
    return s_controller.get();
}
AbstractDisplayWindow &wmp()
{
    return s_wmp.get(playerFactory());
}
QWidget &wmpcontroller()
{
    return s_wmpcontroller.get();
}
QWidget &about()
{
    return s_about.get();
}
AbstractGapsWindow &gaps()
{
    return s_gaps.get();
}

bool controllerExists()
{
    return s_controller.exists();
}
bool wmpExists()
{
    return s_wmp.exists();
}
bool wmpcontrollerExists()
{
    return s_wmpcontroller.exists();
}
bool aboutExists()
{
    return s_about.exists();
}
bool gapsExists()
{
    return s_gaps.exists();
}

void unloadWmp()
{
    s_wmp.unload();
}
void unloadWmpcontroller()
{
    s_wmpcontroller.unload();
}
void unloadAbout()
{
    s_about.unload();
}
void unloadGaps()
{
    s_gaps.unload();
}

void forget(QWidget *window)
{
    // The chain stops at the first slot that held the window.
    s_controller.forget(window) || s_wmp.forget(window) || s_wmpcontroller.forget(window)
        || s_about.forget(window) || s_gaps.forget(window);
}

void endProgram()
{
    endHandler()();
}

void setEndProgramHandler(std::function<void()> handler)
{
    // An empty handler restores the default, so endProgram never calls an empty function, which
    // would throw std::bad_function_call.
    endHandler() = handler ? std::move(handler) : std::function<void()>(exitProgram);
}

void setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = factory ? std::move(factory) : PlayerFactory(createPlayer);
}

} // namespace qdv::windows
