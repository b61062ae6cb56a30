// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray_icon.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <map>
#include <memory>
#include <utility>

namespace qdv::platform {

namespace {

    // How often a missing or restarted tray is looked for: a panel started after
    // the program, or restarted, gets the icon within this time.
    constexpr int kTrayPollMs = 1000;

    struct Entry
    {
        std::unique_ptr<QSystemTrayIcon> icon;
        std::unique_ptr<QTimer> poll;
        QIcon picture;
        QString tip;
        bool trayWasThere = false;
    };

    std::map<std::pair<const QWidget *, std::uint32_t>, Entry> &icons()
    {
        static std::map<std::pair<const QWidget *, std::uint32_t>, Entry> map;
        return map;
    }

    QString tipText(const TrayRecord &record)
    {
        std::size_t n = 0;
        while (n < record.szTip.size() && record.szTip[n] != 0)
            ++n;
        return QString::fromLocal8Bit(record.szTip.data(), qsizetype(n));
    }

    // Registers the icon afresh with the tray now there: a new tray knows nothing
    // of icons docked in the one before it.
    void dock(Entry &entry)
    {
        entry.icon = std::make_unique<QSystemTrayIcon>();
        entry.icon->setIcon(entry.picture);
        entry.icon->setToolTip(entry.tip);
        entry.icon->show();
    }

    // Docks the icon whenever a tray appears where there was none; drops it when
    // the tray goes away.
    void follow(Entry &entry)
    {
        const bool there = QSystemTrayIcon::isSystemTrayAvailable();
        if (there && !entry.trayWasThere)
            dock(entry);
        else if (!there)
            entry.icon.reset();
        entry.trayWasThere = there;
    }

} // namespace

bool Shell_NotifyIconA(int message, const TrayRecord &record)
{
    const auto key = std::make_pair(static_cast<const QWidget *>(record.hWnd), record.uID);
    if (message == NIM_DELETE)
        return icons().erase(key) > 0;
    if (message != NIM_ADD || icons().count(key))
        return false;
    Entry &entry = icons()[key];
    entry.tip = (record.uFlags & NIF_TIP) ? tipText(record) : QString();
    if (record.uFlags & NIF_ICON)
        entry.picture = record.hIcon;
    follow(entry);
    entry.poll = std::make_unique<QTimer>();
    entry.poll->setInterval(kTrayPollMs);
    QObject::connect(entry.poll.get(), &QTimer::timeout, [&entry] { follow(entry); });
    entry.poll->start();
    return true;
}

QString trayTip(const QWidget *hWnd, std::uint32_t uID)
{
    const auto it = icons().find(std::make_pair(hWnd, uID));
    return it == icons().end() ? QString() : it->second.tip;
}

} // namespace qdv::platform
