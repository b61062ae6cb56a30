// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <array>
#include <cstdint>

class QWidget;

namespace qdv::platform {

// The notification-area record: the owner window and an id name the icon; the
// tip is an ANSI string of at most 64 bytes and its NUL in a 65-byte field.
struct TrayRecord
{
    std::uint32_t cbSize = 0;
    QWidget *hWnd = nullptr;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    std::array<char, 65> szTip {};
};

enum TrayMessage { NIM_ADD = 0, NIM_DELETE = 2 };
enum TrayFlags { NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4 };

// Adds or removes a tray icon: no menu, no click action. Returns false when
// there is no tray or no such icon.
bool Shell_NotifyIconA(int message, const TrayRecord &record);

// The tip of the icon that the window and id name, or an empty string when none
// is shown; for tests and checks.
QString trayTip(const QWidget *hWnd, std::uint32_t uID);

} // namespace qdv::platform
