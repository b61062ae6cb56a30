// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging the controller's slider on a real clip through its own handlers and
// the real player: how many pictures a steady drag shows per second, whether
// each is the exact frame of a position the thumb passed, and how long after
// the release the release position's frame is on screen. Prints JSON.
//   bench_scrub CLIP [DRAGS=8] [DRAG_SECONDS=2] [FRAMES_PER_SECOND=150]
// Each drag starts at a random place, moves the thumb every 16 ms (a mouse's
// pace) at the given speed in frames per second, and lets go.
#include "controller.h"
#include "message_box.h"
#include "program_windows.h"
#include "video_player.h"
#include "windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace qdv;

namespace {

// The pace of mouse moves during a drag.
constexpr int moveIntervalMs = 16;
// How long a release may take before the run counts it as lost.
constexpr int releaseTimeoutMs = 10000;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5))];
}

void runFor(QApplication &app, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: bench_scrub CLIP [DRAGS] [DRAG_SECONDS] [FRAMES_PER_SECOND]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int drags = argc > 2 ? std::max(1, atoi(argv[2])) : 8;
    const int dragMs = (argc > 3 ? std::max(1, atoi(argv[3])) : 2) * 1000;
    const double speed = argc > 4 ? std::max(1.0, atof(argv[4])) : 150;

    setMessageBoxHandler([](const QString &) {});
    installProgramWindows();
    auto &c = static_cast<Controller &>(windows::controller());
    c.show();
    AbstractDisplayWindow &d = windows::wmp();
    auto *player = dynamic_cast<VideoPlayer *>(&d.MediaPlayer1());
    if (!player)
        return 1;
    c.openChosenFile(clip);
    QElapsedTimer wait;
    wait.start();
    while ((!c.nextf->isEnabled() || c.Slider1->maximum() < 2) && wait.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 10);
    runFor(app, 500); // the exact index settles the slider's range
    const int count = c.Slider1->maximum();

    QElapsedTimer clock;
    clock.start();
    QSet<qint64> passed; // positions the thumb passed in this drag
    long changes = 0, notPassed = 0;
    qint64 lastIndex = -1, awaited = -1, releasedAt = 0, landedAt = -1;
    QObject::connect(player, &VideoPlayer::framePainted, [&](qint64 index) {
        if (index != lastIndex) {
            ++changes;
            if (!passed.contains(index))
                ++notPassed;
        }
        lastIndex = index;
        if (index == awaited && landedAt < 0)
            landedAt = clock.nsecsElapsed();
    });

    std::mt19937 random(20);
    std::vector<double> releaseMs, shownPerSecond;
    long lost = 0;
    for (int drag = 0; drag < drags; ++drag) {
        const int span = int(speed * dragMs / 1000.0);
        int at = std::uniform_int_distribution<int>(0, std::max(0, count - 1 - span))(random);
        passed.clear();
        passed.insert(lastIndex); // the picture before the drag may be painted again
        awaited = -1;
        c.Slider1->setSliderDown(true);
        const long changesBefore = changes;
        const qint64 start = clock.nsecsElapsed();
        double position = at;
        while (clock.nsecsElapsed() - start < qint64(dragMs) * 1000000) {
            position += speed * moveIntervalMs / 1000.0;
            at = std::min(count - 1, int(position));
            passed.insert(at);
            c.Slider1->setSliderPosition(at);
            runFor(app, moveIntervalMs);
        }
        shownPerSecond.push_back(
            (changes - changesBefore) / ((clock.nsecsElapsed() - start) / 1e9));
        // The release: the slider's Change handler asks for the release position.
        awaited = at;
        landedAt = -1;
        releasedAt = clock.nsecsElapsed();
        c.Slider1->setSliderDown(false);
        QElapsedTimer w;
        w.start();
        while (landedAt < 0 && lastIndex != at && w.elapsed() < releaseTimeoutMs)
            app.processEvents(QEventLoop::AllEvents, 1);
        if (landedAt < 0 && lastIndex == at)
            landedAt = releasedAt; // already on screen when the thumb was let go
        if (landedAt < 0)
            ++lost;
        else
            releaseMs.push_back((landedAt - releasedAt) / 1e6);
        runFor(app, 300);
    }
    std::printf(
        "{\"clip\": \"%s\", \"frames\": %d, \"drags\": %d, \"drag_s\": %.1f, "
        "\"thumb_frames_per_s\": %.0f, \"pictures_per_s\": {\"median\": %.1f, \"min\": %.1f}, "
        "\"pictures_not_passed\": %ld, \"release_ms\": {\"median\": %.1f, \"max\": %.1f}, "
        "\"releases_lost\": %ld}\n",
        qPrintable(clip.section('/', -1)), count, drags, dragMs / 1000.0, speed,
        percentile(shownPerSecond, 50), percentile(shownPerSecond, 0), notPassed,
        percentile(releaseMs, 50), percentile(releaseMs, 100), lost);
    delete &c;
    return 0;
}
