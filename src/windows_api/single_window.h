// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace qdv {

// A window of its own that its close box destroys; the next reference to it
// builds a new one. It is centred on the screen when it is first shown.
class SingleWindow : public QWidget
{
public:
    SingleWindow(Qt::WindowFlags flags, const QString &caption, double clientWidthTwips,
        double clientHeightTwips);
    ~SingleWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace qdv
