// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "player.h"

#include <functional>
#include <memory>

class QWidget;

namespace qdv {

class Controller;
class DisplayWindow;
class OptionWindow;
class AboutWindow;
class GapsWindow;

using PlayerFactory = std::function<std::unique_ptr<Player>(QWidget *parent)>;

// The program's four single windows. Each accessor creates its window, hidden
// and in its design state, when it does not exist; a window closed by its
// close box is forgotten at once and comes back new at the next reference.
namespace windows {

    Controller &controller(); // the controller: the main window, steps and transport
    DisplayWindow &wmp(); // the display window: the movie picture, the player
    OptionWindow &wmpcontroller(); // the option window: sizes, unit, background
    AboutWindow &about(); // the About window
    // The list of a clip's gaps and repeats, opened from the display's picture.
    GapsWindow &gaps();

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
