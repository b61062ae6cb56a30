// SPDX-License-Identifier: GPL-3.0-or-later
#include "registry.h"

#include <QStandardPaths>

namespace qdv::platform {

namespace {

    // System information programs, in the order they are looked for on PATH.
    const char *const kSystemInfoTools[] = { "kinfocenter", "hardinfo", "gnome-system-monitor",
        "plasma-systemmonitor", "xfce4-taskmanager" };

    const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
    constexpr std::int32_t kToolKeyHandle = 1;

    // Answers for a single key and its PATH value, computed from the programs installed now;
    // nothing is stored between calls.
    class SystemRegistry : public Registry
    {
    public:
        long RegOpenKeyExA(std::int32_t root, const QString &keyName, std::uint32_t, std::uint32_t,
            std::int32_t &key) override
        {
            // Cleared first, so a failed open leaves 0, which the query below rejects.
            key = 0;
            if (root != HKEY_LOCAL_MACHINE || keyName.compare(kToolKey, Qt::CaseInsensitive) != 0)
                return ERROR_FILE_NOT_FOUND;
            key = kToolKeyHandle;
            return ERROR_SUCCESS;
        }

        long RegQueryValueExA(std::int32_t key, const QString &valueName, std::uint32_t &type,
            QByteArray &data, std::uint32_t &size) override
        {
            // compare() gives nonzero when the names differ, so either mismatch ends here.
            if (key != kToolKeyHandle
                || valueName.compare(QLatin1String("PATH"), Qt::CaseInsensitive))
                return ERROR_FILE_NOT_FOUND;
            QString tool;
            for (const char *name : kSystemInfoTools) {
                tool = QStandardPaths::findExecutable(QString::fromLatin1(name));
                if (!tool.isEmpty())
                    break;
            }
            if (tool.isEmpty())
                return ERROR_FILE_NOT_FOUND;
            // The terminating NUL counts towards the size: "/usr/bin/hardinfo" has 17 characters
            // and reports 18.
            const QByteArray value = tool.toLocal8Bit() + '\0';
            // Room is judged by the length of data, not by the incoming size. When it is too
            // small, only size changes, telling the caller how much to provide.
            if (value.size() > data.size()) {
                size = std::uint32_t(value.size());
                return ERROR_MORE_DATA;
            }
            // Overwrites equal lengths, so data keeps its length and bytes past size are left over
            // from before.
            data.replace(0, value.size(), value);
            size = std::uint32_t(value.size());
            type = REG_SZ;
            return ERROR_SUCCESS;
        }

        // The handle is a constant, so there is nothing to release.
        long RegCloseKey(std::int32_t) override { return ERROR_SUCCESS; }
    };

    std::unique_ptr<Registry> &current()
    {
        static std::unique_ptr<Registry> r = std::make_unique<SystemRegistry>();
        return r;
    }

} // namespace

Registry &registry()
{
    return *current();
}

// Null brings back the system lookup. The previous object is destroyed here, so references
// obtained earlier from registry() must not be used afterwards.
void setRegistry(std::unique_ptr<Registry> replacement)
{
    current() = replacement ? std::move(replacement) : std::make_unique<SystemRegistry>();
}

} // namespace qdv::platform
