// SPDX-License-Identifier: GPL-3.0-or-later
#include "gap_scan.h"

#include "engine.h"
#include "media_error.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace qdv {

namespace {

    // The scan's engine: one decoding thread and a small cache, so that it takes
    // little from the player beside it.
    constexpr int scanThreads = 1;
    // Widened to 64 bits before the shift: 64 << 20 is 67108864 bytes, or 64 MiB.
    constexpr int64_t scanCacheBytes = int64_t(64) << 20;
    // Bounds for a stuck file, not for a slow one.
    constexpr int indexTimeoutMs = 30 * 60 * 1000;
    constexpr int frameTimeoutMs = 60000;
    // Progress is reported at most this often.
    constexpr int progressEveryMs = 100;

} // namespace

GapScan::GapScan(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_thread([this] { run(); })
{
}

GapScan::~GapScan()
{
    // Set before the join, since run() polls it between its waits; the join then lasts as long as
    // the call in hand. A std::thread destroyed while still joinable would end the program.
    m_stop = true;
    m_thread.join();
}

void GapScan::run()
{
    std::vector<media::Gap> gaps;
    QString failure;
    // An exception that left the thread's function would end the program, so it becomes the
    // failure text instead.
    try {
        media::Engine engine;
        media::EngineSettings settings;
        settings.decodeThreads = scanThreads;
        settings.cacheBytes = scanCacheBytes;
        engine.setSettings(settings);
        engine.open(m_path.toStdString());
        QElapsedTimer indexing;
        indexing.start();
        bool indexed = false;
        // Waits in slices of 100 ms, so a stop is noticed between them and not only after the full
        // timeout.
        while (!m_stop && !indexed && indexing.elapsed() < indexTimeoutMs)
            indexed = engine.waitIndexComplete(progressEveryMs);
        if (!indexed && !m_stop)
            throw media::MediaError("indexing did not finish");
        media::FrameSource source;
        source.count = engine.frameCount();
        // These lambdas hold the engine by reference, so the source must not outlive it.
        source.timeOf = [&](int64_t n) { return engine.frameTime(n); };
        source.frameAt = [&](int64_t n) { return engine.waitFrame(n, frameTimeoutMs); };
        QElapsedTimer sinceReport;
        sinceReport.start();
        const bool complete
            = !m_stop && media::scanGaps(source, &gaps, [&](int64_t done, int64_t count) {
                  // The last report passes whatever the time, so a walk that ends within 100 ms of
                  // a report still shows its full count.
                  if (sinceReport.elapsed() >= progressEveryMs || done == count) {
                      sinceReport.restart();
                      QMetaObject::invokeMethod(
                          this, [this, done, count] { emit progressed(done, count); },
                          Qt::QueuedConnection);
                  }
                  return !m_stop.load();
              });
        // An incomplete walk without a stop request is a failure; whatever is in the list by then
        // still goes out with it.
        if (!complete && !m_stop)
            failure = QStringLiteral("a frame could not be decoded");
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // The flag is set only by the destructor, so no result is posted to an object on its way out.
    if (m_stop)
        return;
    QMetaObject::invokeMethod(
        this, [this, gaps = std::move(gaps), failure] { emit finished(gaps, failure); },
        Qt::QueuedConnection);
}

} // namespace qdv
