// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace qdv::platform {

namespace {

    // Starts programs, opens addresses and tests for files. The first two go through function
    // objects held in starter() and opener(), which begin as the Qt-based realStart and realOpen,
    // so what setShellActions stores takes effect at the next call.
    bool realStart(const QString &path)
    {
        // The path names the program itself: no shell, no arguments.
        return QProcess::startDetached(path, {});
    }

    void realOpen(const QString &address)
    {
        // fromUserInput also accepts an address without a scheme: a bare host name becomes an http
        // URL.
        QDesktopServices::openUrl(QUrl::fromUserInput(address));
    }

    std::function<bool(const QString &)> &starter()
    {
        static std::function<bool(const QString &)> s = realStart;
        return s;
    }

    std::function<void(const QString &)> &opener()
    {
        static std::function<void(const QString &)> o = realOpen;
        return o;
    }

} // namespace

bool startProgram(const QString &path)
{
    return starter()(path);
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

void ShellExecuteOpen(const QString &address)
{
    opener()(address);
}

void setShellActions(
    std::function<bool(const QString &)> start, std::function<void(const QString &)> open)
{
    // Calling an empty std::function throws, so an empty argument puts the real action back
    // instead.
    starter() = start ? std::move(start) : realStart;
    opener() = open ? std::move(open) : realOpen;
}

} // namespace qdv::platform
