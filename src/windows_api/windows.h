// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "abstract_controller.h"
#include "abstract_display_window.h"
#include "abstract_gaps_window.h"
#include "player.h"

#include <functional>
#include <memory>

class QWidget;

namespace qdv {

using PlayerFactory = std::function<std::unique_ptr<Player>(QWidget *parent)>;

// The program's single windows, and the one way the windows reach each
// other: each window sees another as what this registry hands out, the small
// interface of what the others need of it (or a plain window to show), never
// as its own class. Each accessor creates its window, hidden and in its
// design state, when it does not exist; a window closed by its close box is
// forgotten at once and comes back new at the next reference. The registry
// lies below the windows and knows none of them: the program (src/app), which
// knows them all, installs how each is made before the first reference.
namespace windows {

    // How each window is made: a new window, hidden and in its design state.
    struct WindowMakers
    {
        std::function<AbstractController *()> controller;
        std::function<AbstractDisplayWindow *(const PlayerFactory &)> wmp;
        std::function<QWidget *()> wmpcontroller;
        std::function<QWidget *()> about;
        std::function<AbstractGapsWindow *()> gaps;
    };
    // Installed by the program (installProgramWindows()); a reference to a
    // window before it throws std::logic_error.
    void setWindowMakers(WindowMakers makers);

    AbstractController &controller(); // the controller: the main window, steps and transport
    AbstractDisplayWindow &wmp(); // the display window: the movie picture, the player
    QWidget &wmpcontroller(); // the option window: sizes, unit, background
    QWidget &about(); // the About window
    // The list of a clip's gaps and repeats, opened from the display's picture.
    AbstractGapsWindow &gaps();

    // Whether the window exists now, without creating it.
    bool controllerExists();
    bool wmpExists();
    bool wmpcontrollerExists();
    bool aboutExists();
    bool gapsExists();

    // Destroy a window now; nothing happens when it does not exist.
    void unloadWmp();
    void unloadWmpcontroller();
    void unloadAbout();
    void unloadGaps();

    // Called by a window that its close box is destroying.
    void forget(QWidget *window);

    // Ends the program at once. Tests replace it.
    void endProgram();
    void setEndProgramHandler(std::function<void()> handler);

    // The player component that a new display window hosts. Tests replace it.
    void setPlayerFactory(PlayerFactory factory);

} // namespace windows
} // namespace qdv
