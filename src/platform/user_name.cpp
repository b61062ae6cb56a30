// SPDX-License-Identifier: GPL-3.0-or-later
#include "user_name.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qdv::platform {

namespace {

    // Looks up the name of the process's effective user in the password database and copies it,
    // with a NUL, into the caller's buffer. GetUserNameA reaches this through source(), which
    // setUserNameSource can point elsewhere.
    std::int32_t posixUserName(QByteArray &buffer, std::uint32_t &count)
    {
        std::vector<char> work(16384);
        passwd entry {};
        passwd *found = nullptr;
        // A missing entry is not an error to getpwuid_r: it returns 0 and leaves found null, so
        // both are checked.
        if (getpwuid_r(geteuid(), &entry, work.data(), work.size(), &found) != 0 || !found)
            return 0;
        const QByteArray name(found->pw_name);
        const auto needed = std::uint32_t(name.size() + 1);
        // On a short buffer count carries the size needed, so the caller can enlarge it and retry:
        // "anna" needs 5.
        if (needed > count || needed > std::uint32_t(buffer.size())) {
            count = needed;
            return 0;
        }
        buffer.replace(0, name.size(), name);
        buffer[name.size()] = '\0';
        count = needed;
        return 1;
    }

    std::function<std::int32_t(QByteArray &, std::uint32_t &)> &source()
    {
        static std::function<std::int32_t(QByteArray &, std::uint32_t &)> s = posixUserName;
        return s;
    }

} // namespace

std::int32_t GetUserNameA(QByteArray &buffer, std::uint32_t &count)
{
    return source()(buffer, count);
}

void setUserNameSource(std::function<std::int32_t(QByteArray &, std::uint32_t &)> s)
{
    source() = s ? std::move(s) : posixUserName;
}

} // namespace qdv::platform
