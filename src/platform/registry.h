// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace qdv::platform {

constexpr std::int32_t HKEY_LOCAL_MACHINE = std::int32_t(0x80000002u);
enum RegistryType : std::uint32_t { REG_SZ = 1, REG_EXPAND_SZ = 2, REG_DWORD = 4 };
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_MORE_DATA = 234;

// A read-only registry of keys and typed values, with the calls' shapes: a
// result of 0 means success; a value larger than the buffer fails.
class Registry
{
public:
    virtual ~Registry() = default;
    virtual long RegOpenKeyExA(std::int32_t root, const QString &keyName, std::uint32_t options,
        std::uint32_t access, std::int32_t &key)
        = 0;
    // data holds the buffer (its size the capacity); size comes back as the bytes written.
    virtual long RegQueryValueExA(std::int32_t key, const QString &valueName, std::uint32_t &type,
        QByteArray &data, std::uint32_t &size)
        = 0;
    virtual long RegCloseKey(std::int32_t key) = 0;
};

// The registry the program reads. Here it answers the system information
// tool's location with an installed tool found on PATH; tests replace it.
Registry &registry();
void setRegistry(std::unique_ptr<Registry> replacement);

} // namespace qdv::platform
