// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "single_window.h"

#include <QPushButton>

namespace qdv {

// The option window: eight display-size presets, the position unit (frames or
// seconds) and the display background colour. Which of the two unit buttons
// is visible is its only state.
class OptionWindow : public SingleWindow
{
    Q_OBJECT
public:
    OptionWindow();

    void sizeButton_Click(int displaySize); // def, half, double, full, fit, sixteen, four, halfs
    void wmpframes_Click();
    void wmptime_Click();
    void Command1_Click();

    QPushButton *Command1 = nullptr;
    QPushButton *wmpframes = nullptr;
    QPushButton *wmptime = nullptr;
    QPushButton *fit = nullptr;
    QPushButton *halfs = nullptr;
    QPushButton *four = nullptr;
    QPushButton *sixteen = nullptr;
    QPushButton *full = nullptr;
    QPushButton *half = nullptr;
    QPushButton *double_ = nullptr; // "double"
    QPushButton *def = nullptr;

private:
    void switchUnit(int displayMode);
};

} // namespace qdv
