// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows.h"

#include "player_factory.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace qdv::windows {

namespace {

    // Keeps at most one registered window of each kind and builds it on demand. An accessor passes
    // its slot the matching installed maker; the slot calls it only while empty, so makers must be
    // set before the first access. Closing or unloading empties the slot, and the next access
    // builds afresh. The player factory and end handler are replaceable in the same way, each with
    // a default.
    template<typename Window>
    struct Slot
    {
        QPointer<Window> window {};

        bool exists() const { return !window.isNull(); }

        template<typename Make, typename... Args>
        Window &get(const Make &make, Args &&...args)
        {
            if (!window) {
                if (!make)
                    throw std::logic_error("the program has not installed its windows");
                // The slot stays empty until the maker returns, so a maker must not ask for its
                // own window.
                window = make(std::forward<Args>(args)...);
            }
            return *window;
        }

        void unload()
        {
            // Forget first, so that anything the destruction sets off builds a new window.
            Window *w = window.data();
            window.clear();
            delete w;
        }

        bool forget(QWidget *w)
        {
            // A closed window may be destroyed after its successor is registered; its second call
            // then matches nothing and leaves the new one in place.
            if (window.data() != w)
                return false;
            window.clear();
            return true;
        }
    };

    Slot<AbstractController> s_controller;
    Slot<AbstractDisplayWindow> s_wmp;
    Slot<QWidget> s_wmpcontroller;
    Slot<QWidget> s_about;
    Slot<AbstractGapsWindow> s_gaps;

    WindowMakers &makers()
    {
        static WindowMakers installed;
        return installed;
    }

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

void setWindowMakers(WindowMakers made)
{
    makers() = std::move(made);
}

AbstractController &controller()
{
    return s_controller.get(makers().controller);
}
AbstractDisplayWindow &wmp()
{
    // The factory is used only when this call builds the window, so replacing it leaves an
    // existing display's player alone.
    return s_wmp.get(makers().wmp, playerFactory());
}
QWidget &wmpcontroller()
{
    return s_wmpcontroller.get(makers().wmpcontroller);
}
QWidget &about()
{
    return s_about.get(makers().about);
}
AbstractGapsWindow &gaps()
{
    return s_gaps.get(makers().gaps);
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
    // Stops at the first slot that held the window; an unregistered one changes nothing.
    s_controller.forget(window) || s_wmp.forget(window) || s_wmpcontroller.forget(window)
        || s_about.forget(window) || s_gaps.forget(window);
}

void endProgram()
{
    endHandler()();
}

void setEndProgramHandler(std::function<void()> handler)
{
    // An empty handler restores the default, so endProgram() always has something to call.
    endHandler() = handler ? std::move(handler) : std::function<void()>(exitProgram);
}

void setPlayerFactory(PlayerFactory factory)
{
    playerFactory() = factory ? std::move(factory) : PlayerFactory(createPlayer);
}

} // namespace qdv::windows
