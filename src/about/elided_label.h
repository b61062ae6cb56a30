// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace qdv {

// A one-line label that keeps its whole text but, where the text is wider than
// the label, draws it with its middle left out ("file:///ho…/README.md"), so
// that both ends of a long address stay readable inside a fixed layout.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // The text as drawn now, in the label's current font and width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qdv
