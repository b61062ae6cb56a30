#include "tray_icon.h"

#include <QSystemTrayIcon>
#include <map>
#include <memory>
#include <utility>

namespace qdv::platform {

namespace {

struct Entry
{
    std::unique_ptr<QSystemTrayIcon> icon;
    QString tip;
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

} // namespace

bool Shell_NotifyIconA(int message, const TrayRecord &record)
{
    const auto key = std::make_pair(static_cast<const QWidget *>(record.hWnd), record.uID);
    if (message == NIM_DELETE)
        return icons().erase(key) > 0;
    if (message != NIM_ADD || icons().count(key))
        return false;
    Entry entry;
    entry.tip = (record.uFlags & NIF_TIP) ? tipText(record) : QString();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        entry.icon = std::make_unique<QSystemTrayIcon>();
        if (record.uFlags & NIF_ICON)
            entry.icon->setIcon(record.hIcon);
        entry.icon->setToolTip(entry.tip);
        entry.icon->show();
    }
    icons().emplace(key, std::move(entry));
    return true;
}

QString trayTip(const QWidget *hWnd, std::uint32_t uID)
{
    const auto it = icons().find(std::make_pair(hWnd, uID));
    return it == icons().end() ? QString() : it->second.tip;
}

} // namespace qdv::platform
