// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace qdv::platform {

namespace {

    constexpr int kSlots = 64;

    QString slotPath(int slot)
    {
        static const QString dir = [] {
            const QString runtime
                = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
            return runtime.isEmpty() ? QDir::tempPath() : runtime;
        }();
        return dir + QStringLiteral("/qdv-%1.lock").arg(slot);
    }

} // namespace

bool anotherInstanceRunning()
{
    // Each running copy holds one lock file of a small set; a lock left by a copy
    // that died is stale and QLockFile takes it over.
    static std::unique_ptr<QLockFile> own;
    static int ownSlot = -1;
    if (!own) {
        for (int slot = 0; slot < kSlots; ++slot) {
            auto lock = std::make_unique<QLockFile>(slotPath(slot));
            lock->setStaleLockTime(0);
            if (lock->tryLock(0)) {
                own = std::move(lock);
                ownSlot = slot;
                break;
            }
        }
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slot == ownSlot)
            continue;
        QLockFile probe(slotPath(slot));
        probe.setStaleLockTime(0);
        if (probe.tryLock(0))
            probe.unlock();
        else if (probe.error() == QLockFile::LockFailedError)
            return true;
    }
    // Every slot taken by live copies also means there is another.
    return ownSlot < 0;
}

} // namespace qdv::platform
