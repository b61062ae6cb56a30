// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common_dialog.h"
#include "display.h"
#include "message_box.h"
#include "scripted_player.h"
#include "windows.h"

#include <QPointer>
#include <QStringList>

namespace qdv::test {

// Puts the window registry on the player double, records message boxes and the
// end of the program instead of showing or doing them.
struct WindowTestEnv
{
    QStringList messages;
    int programEnds = 0;
    int playersMade = 0;
    QStringList playerLog; // every player's calls, in order
    QPointer<ScriptedPlayer> player;
    // Called while a message box is "open": lets a test act inside the box.
    std::function<void(const QString &)> duringMessage;

    WindowTestEnv()
    {
        setMessageBoxHandler([this](const QString &text) {
            messages << text;
            if (duringMessage)
                duringMessage(text);
        });
        windows::setEndProgramHandler([this] { ++programEnds; });
        windows::setPlayerFactory([this](QWidget *parent) {
            auto made = std::make_unique<ScriptedPlayer>(parent);
            player = made.get();
            made->log = &playerLog;
            ++playersMade;
            return made;
        });
    }

    ~WindowTestEnv()
    {
        windows::unloadWmp();
        windows::unloadAbout();
        windows::unloadGaps();
        windows::unloadWmpcontroller();
        setMessageBoxHandler({});
        windows::setEndProgramHandler({});
        windows::setPlayerFactory({});
        CommonDialog::setBackends({}, {});
    }

    // The display window's player, creating the window if needed.
    ScriptedPlayer &wmpPlayer()
    {
        windows::wmp();
        return *player;
    }
};

} // namespace qdv::test
