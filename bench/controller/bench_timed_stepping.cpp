// Timed stepping at a short interval on a real clip, through the controller's
// own handlers and the real player: how many ticks completed, how many frames
// reached the screen, and the longest stall of the UI thread. Prints JSON.
//   bench_timed_stepping CLIP [SECONDS=10] [INTERVAL_MS=1]
#include "controller.h"
#include "display.h"
#include "message_box.h"
#include "video_player.h"
#include "windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

using namespace qdv;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_timed_stepping CLIP [SECONDS] [INTERVAL_MS]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 2 ? atoi(argv[2]) : 10;
    const QString interval = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("1");

    Controller &c = windows::controller();
    c.show();
    DisplayWindow &d = windows::wmp();
    auto *player = dynamic_cast<VideoPlayer *>(&d.MediaPlayer1());
    if (!player) {
        std::fprintf(stderr, "bench_timed_stepping: not the real player\n");
        return 1;
    }
    c.ofilename->setText(clip);
    player->open(clip);
    d.show();

    QElapsedTimer wait;
    wait.start();
    while ((!c.nextf->isEnabled() || c.Slider1->maximum() < 2) && wait.elapsed() < 20000)
        app.processEvents(QEventLoop::AllEvents, 10);
    if (!c.nextf->isEnabled()) {
        std::fprintf(stderr, "bench_timed_stepping: the clip did not load\n");
        return 1;
    }

    // The end of the clip says "end of file!" and ends timed stepping: answer the
    // box at once and start again from 0, so that the run goes on for its time.
    long ends = 0;
    setMessageBoxHandler([&](const QString &) { ++ends; });
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, [&] {
        if (c.timerplay->text() == QLatin1String("timer play"))
            c.timerplay_Click();
    });

    long ticks = 0;
    QObject::connect(&c.Timer1, &QTimer::timeout, [&] { ++ticks; });
    qint64 framesAtStart = player->framesShown();

    // The UI thread's stalls: the longest gap between two turns of a 1 ms probe.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });

    c.timerint->setText(interval);
    c.timerplay_Click();
    restart.start(5);
    probe.start();
    last = clock.nsecsElapsed();
    const qint64 start = last;
    // exit(), not quit(): quit() would close the windows first.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    const double elapsed = (clock.nsecsElapsed() - start) / 1e9;
    restart.stop();
    c.timerplay_Click();
    const qint64 frames = player->framesShown() - framesAtStart;

    std::printf("{\"interval_ms\": %s, \"seconds\": %.2f, \"ticks\": %ld, \"ticks_per_s\": %.1f, "
                "\"frames_shown\": %lld, \"frames_per_s\": %.1f, \"ends_of_clip\": %ld, "
                "\"longest_ui_stall_ms\": %.2f}\n",
                qPrintable(interval), elapsed, ticks, ticks / elapsed, (long long)frames,
                frames / elapsed, ends, longest / 1e6);
    delete &c;
    return 0;
}
