// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

namespace qdv {

// A push button whose caption wraps onto several lines when it is wider than
// the button, as the tall narrow buttons of the controller need.
class CaptionButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qdv
