// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "single_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>

namespace qdv {

// The About window: the program's name, icon and version, the user's name,
// the system information tool and the maker's link.
class AboutWindow : public SingleWindow
{
    Q_OBJECT
public:
    AboutWindow();

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void StartSysInfo();
    void url_Click();
    void url_MouseMove();
    void Form_MouseMove();

    // Reads one registry value as text; true when it was read.
    static bool GetKeyValue(
        std::int32_t KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    QLineEdit *txtUserName = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QLabel *url = nullptr;
    QLabel *lbltitlek = nullptr;
    QLabel *luser = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace qdv
