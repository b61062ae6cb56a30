// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "errors.h"
#include "player.h"
#include "topmost.h"
#include "windows.h"

namespace qdv {

// The captions are the toggles' only state: each names what the next click does.
void Controller::showtop_Click()
{
    try {
        std::int16_t flag = showtop->text() == QLatin1String("show top") ? 1 : 0;
        SetTopmost(windows::wmp(), flag);
        showtop->setText(flag == 1 ? QStringLiteral("show normal") : QStringLiteral("show top"));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

// A failing player write ends the click there: the caption keeps naming the
// state the player still has.
void Controller::Command4_Click()
{
    try {
        const bool show = Command4->text() != QLatin1String("hide controls");
        player().setShowControls(show);
        player().setShowPositionControls(show);
        Command4->setText(show ? QStringLiteral("hide controls") : QStringLiteral("show controls"));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

} // namespace qdv
