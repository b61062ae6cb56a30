// SPDX-License-Identifier: GPL-3.0-or-later
// Benchmarks of the player widget that print figures:
//   bench_player idle  [seconds]   CPU use with a paused clip while the display window's
//                                  100 ms re-centring and the 10 ms poll run
//   bench_player play  [preset]    real-time playback of the 1080p60 reference, frames
//                                  shown and dropped
//   bench_player step  [steps] [preset]  position write to new frame on screen, stepping
//                                  forward, backward and jumping
//   bench_player av CLIP [seconds] plays CLIP at its own size at the screen's top left, without
//                                  the player's controls, for a capture of picture and sound
//                                  (bench/peers/av_sync.sh); prints, per painted picture, the
//                                  playback clock at the paint minus the picture's time
// The reference clips are generated with the ffmpeg command into $QDV_BENCH_DIR
// (default ./bench-clips) on first use.
#include "twips.h"
#include "video_player.h"
#include "video_surface.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

QString benchDir()
{
    const QString dir = qEnvironmentVariable("QDV_BENCH_DIR", "bench-clips");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

// The 1080p references: x264, a 250-frame GOP, 3 B-frames.
QString referenceClip(int fps, int seconds)
{
    const QString name = QString("ref1080p%1_%2s.mp4").arg(fps).arg(seconds);
    const QString path = QDir(benchDir()).filePath(name);
    if (QFile::exists(path))
        return path;
    std::printf("generating %s ...\n", qPrintable(name));
    std::fflush(stdout);
    const QString tmp = path + ".tmp.mp4";
    const QStringList args = { "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
        "lavfi", "-i", QString("testsrc2=s=1920x1080:r=%1:d=%2").arg(fps).arg(seconds), "-f",
        "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds),
        "-c:v", "libx264", "-preset", "veryfast", "-g", "250", "-bf", "3", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-shortest", tmp };
    if (QProcess::execute("ffmpeg", args) != 0 || !QFile::rename(tmp, path)) {
        std::fprintf(stderr, "cannot generate %s\n", qPrintable(path));
        std::exit(2);
    }
    return path;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens a clip and waits for the new-clip event, which comes once the first frame is on
// screen; prints how long the open call and the whole took.
bool openAndWait(qdv::VideoPlayer &player, const QString &path)
{
    bool loaded = false;
    player.newStream = [&] { loaded = true; };
    QElapsedTimer timer;
    timer.start();
    player.open(path);
    const double openMs = double(timer.nsecsElapsed()) / 1e6;
    while (!loaded && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    player.newStream = nullptr;
    std::printf("open %s (%.0f MB): open() returned after %.1f ms, first frame on screen "
                "after %.1f ms\n",
        qPrintable(QFileInfo(path).fileName()), double(QFileInfo(path).size()) / 1e6, openMs,
        double(timer.nsecsElapsed()) / 1e6);
    return loaded;
}

// How long each position write call itself kept the UI thread, in milliseconds.
std::vector<double> g_writeCallMs;

// Writes a position and waits until that frame has been painted; milliseconds, or -1.
double writeAndWaitPainted(qdv::VideoPlayer &player, int frame)
{
    QEventLoop loop;
    bool painted = false;
    const auto connection
        = QObject::connect(&player, &qdv::VideoPlayer::framePainted, &loop, [&](qint64 index) {
              if (index == frame) {
                  painted = true;
                  loop.quit();
              }
          });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    player.setCurrentPosition(frame);
    g_writeCallMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    if (!painted)
        loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return painted ? ms : -1;
}

void printStats(const char *what, std::vector<double> ms)
{
    const auto failed = std::count(ms.begin(), ms.end(), -1.0);
    std::erase(ms, -1.0);
    if (ms.empty()) {
        std::printf("%-26s no frame shown\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-26s n=%zu  median %.2f ms  p90 %.2f ms  p99 %.2f ms  max %.2f ms%s\n", what,
        ms.size(), at(0.5), at(0.9), at(0.99), ms.back(),
        failed ? qPrintable(QString("  (%1 never shown)").arg(failed)) : "");
}

int benchIdle(qdv::VideoPlayer &player, QWidget &host, int seconds)
{
    if (!openAndWait(player, referenceClip(30, 60)))
        return 1;
    writeAndWaitPainted(player, 900);
    player.play();
    spin(500);
    player.pause();
    spin(500);
    // The display window's re-centring and the controller's poll, as they call the player.
    QTimer recentre, poll;
    QObject::connect(&recentre, &QTimer::timeout, [&] {
        player.setLeft((float(qdv::twips::fromPixels(host.width())) - player.width()) / 2 - 50);
        player.setTop((float(qdv::twips::fromPixels(host.height())) - player.height()) / 2 - 200);
    });
    volatile double sink = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        sink = sink + player.currentPosition() + player.selectionEnd() + player.playState()
            + player.width() + player.height();
    });
    recentre.start(100);
    poll.start(10);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = double(wall.elapsed()) / 1000;
    std::printf("idle, paused clip, 100 ms re-centring + 10 ms poll: %.2f %% of one core "
                "(%.3f s CPU in %.1f s), play state %d\n",
        100 * cpu / elapsed, cpu, elapsed, player.playState());
    return 0;
}

int benchPlay(qdv::VideoPlayer &player, int preset)
{
    if (!openAndWait(player, referenceClip(60, 30)))
        return 1;
    player.setDisplaySize(preset);
    spin(300);
    qint64 last = -1, gaps = 0, painted = 0, repeats = 0;
    QObject::connect(&player, &qdv::VideoPlayer::framePainted, [&](qint64 index) {
        if (last >= 0 && index > last + 1)
            gaps += index - last - 1;
        if (index == last)
            ++repeats;
        else
            ++painted;
        last = index;
    });
    bool ended = false;
    player.endOfStream = [&](int) { ended = true; };
    const int64_t shown0 = player.framesShown();
    const int64_t superseded0 = player.framesSuperseded();
    const double convert0 = player.convertMilliseconds();
    const double frames = player.selectionEnd();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    player.play();
    while (!ended && wall.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double elapsed = double(wall.elapsed()) / 1000;
    const double cpu = cpuSeconds() - cpu0;
    const int64_t shown = player.framesShown() - shown0;
    std::printf("play 1080p60, %.0f frames, picture %dx%d: %.2f s for a %.2f s clip, %lld "
                "frames painted, %lld dropped (gaps in the painted sequence), %lld replaced "
                "before the UI thread took them; CPU %.0f %% of one core; convert %.2f ms a "
                "frame on the UI thread\n",
        frames, player.surface()->width(), player.surface()->height(), elapsed, frames / 60.0,
        painted, gaps, (long long)(player.framesSuperseded() - superseded0), 100 * cpu / elapsed,
        shown ? (player.convertMilliseconds() - convert0) / double(shown) : 0.0);
    return ended ? 0 : 1;
}

int benchStep(qdv::VideoPlayer &player, int steps, int preset)
{
    if (!openAndWait(player, referenceClip(30, 60)))
        return 1;
    player.setDisplaySize(preset);
    spin(1500); // the index completes
    const int count = int(player.selectionEnd());
    const int start = std::min(1000, count / 2);
    // Every answer is waited for before the next write: the stepping a user does by hand.
    std::vector<double> forward, backward, jumps;
    writeAndWaitPainted(player, start);
    const double convert0 = player.convertMilliseconds();
    const int64_t shown0 = player.framesShown();
    for (int i = 1; i <= steps; ++i)
        forward.push_back(writeAndWaitPainted(player, start + i));
    writeAndWaitPainted(player, start + 2 * steps);
    spin(300);
    for (int i = 1; i <= steps; ++i)
        backward.push_back(writeAndWaitPainted(player, start + 2 * steps - i));
    std::mt19937 random(4);
    for (int i = 0; i < 30; ++i)
        jumps.push_back(writeAndWaitPainted(player, int(random() % uint32_t(count))));
    std::printf("1080p30, GOP 250, 3 B-frames, %d frames, picture %dx%d; position write to "
                "frame painted:\n",
        count, player.surface()->width(), player.surface()->height());
    printStats("  step forward", forward);
    printStats("  step back", backward);
    printStats("  jump anywhere", jumps);
    printStats("  the write call itself", g_writeCallMs);
    std::printf("  conversion to RGB32 on the UI thread: %.2f ms a frame\n",
        (player.convertMilliseconds() - convert0)
            / double(std::max<int64_t>(1, player.framesShown() - shown0)));
    return 0;
}

// Plays `path` from the start for `seconds` (or to its end) in a borderless window at the
// screen's top left. The lag of each painted picture behind the playback clock (the sound's
// played position while sound plays) is summed up at the end.
int benchAv(qdv::VideoPlayer &player, QWidget &host, const QString &path, int seconds)
{
    if (!openAndWait(player, path))
        return 1;
    player.setShowControls(false);
    player.setShowPositionControls(false);
    player.setDisplaySize(0);
    host.resize(player.surface()->size());
    spin(1500); // the index completes
    // The clip has a constant frame rate: a picture's time is its number times the duration.
    player.setDisplayMode(qdv::Player::Frames);
    const double frames = player.selectionEnd();
    player.setDisplayMode(qdv::Player::Seconds);
    const double frameDur = player.selectionEnd() / std::max(1.0, frames);
    std::vector<double> lags;
    QObject::connect(&player, &qdv::VideoPlayer::framePainted, [&](qint64 index) {
        lags.push_back(1000 * (player.currentPosition() - double(index) * frameDur));
    });
    bool ended = false;
    player.endOfStream = [&](int) { ended = true; };
    QElapsedTimer wall;
    wall.start();
    // Play, with the wall-clock time printed for the capture's start delays.
    const auto play = [&player] {
        std::printf("play at %.6f s since the epoch from %.6f s\n",
            double(std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                       .count())
                / 1e6,
            player.currentPosition());
        std::fflush(stdout);
        player.play();
    };
    play();
    // With QDV_AV_PAUSE_AT=S, a pause of one second S seconds in, then play again.
    const int pauseAt = qEnvironmentVariableIntValue("QDV_AV_PAUSE_AT");
    bool paused = false;
    while (!ended && wall.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (pauseAt > 0 && !paused && wall.elapsed() >= pauseAt * 1000) {
            paused = true;
            player.pause();
            spin(1000);
            play();
        }
    }
    player.pause();
    std::printf(
        "played %.1f s, %zu pictures painted\n", double(wall.elapsed()) / 1000, lags.size());
    printStats("  clock at paint minus picture time", lags);
    if (!lags.empty())
        std::printf("  min %.2f ms, spread (max - min) %.2f ms\n",
            *std::min_element(lags.begin(), lags.end()),
            *std::max_element(lags.begin(), lags.end())
                - *std::min_element(lags.begin(), lags.end()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode != "idle" && mode != "play" && mode != "step" && mode != "av") {
        std::fprintf(stderr,
            "usage: bench_player idle [seconds] | play [preset] | step [steps] [preset] | av CLIP "
            "[seconds]\n");
        return 2;
    }
    QWidget host;
    QPalette black = host.palette();
    black.setColor(QPalette::Window, Qt::black);
    host.setPalette(black);
    host.setAutoFillBackground(true);
    host.resize(1400, 900);
    if (mode == "av") {
        host.setWindowFlag(Qt::FramelessWindowHint);
        host.move(0, 0);
    }
    auto *player = new qdv::VideoPlayer(&host);
    host.show();
    spin(200);
    if (mode == "idle")
        return benchIdle(*player, host, args.value(2, "10").toInt());
    if (mode == "av")
        return benchAv(*player, host, args.value(2), args.value(3, "60").toInt());
    if (mode == "play")
        return benchPlay(*player, args.value(2, "0").toInt());
    return benchStep(*player, args.value(2, "200").toInt(), args.value(3, "0").toInt());
}
