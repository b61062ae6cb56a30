// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "frame_gaps.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace qdv {

// The gaps and repeats of one clip, found in the background: a thread of its
// own opens the file in an engine of its own and walks every frame, so the
// player's stepping never waits for it. Progress and the result come to the
// UI thread as queued signals. Destroying the scan stops it.
class GapScan : public QObject
{
    Q_OBJECT
public:
    explicit GapScan(const QString &path, QObject *parent = nullptr);
    ~GapScan() override;

    QString path() const { return m_path; }

signals:
    // UI thread: frames looked at so far and the clip's frame count.
    void progressed(qint64 done, qint64 count);
    // UI thread: the walk is over; `failure` is "" or why it stopped short.
    void finished(const std::vector<media::Gap> &gaps, const QString &failure);

private:
    void run(); // the scan's thread

    const QString m_path;
    std::atomic<bool> m_stop { false };
    std::thread m_thread; // last: started once the fields above are set
};

} // namespace qdv
