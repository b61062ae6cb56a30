// SPDX-License-Identifier: GPL-3.0-or-later
// Holding ">" or "<", or timed stepping forward or back, on a real clip through
// the controller's own handlers and the real player: how many ticks ran, how
// many frames reached the screen and how evenly, whether any step went the
// wrong way, and the longest stall of the UI thread. Prints JSON.
//   bench_hold CLIP fwd|back|timerfwd|timerback|keyfwd|keyback [SECONDS=15] [INTERVAL_MS=33]
// fwd and back press the step button (its MouseDown) and keep it down, so
// that the controller's timer repeats the step at the interval; timerfwd and
// timerback run "timer play" with a step of 1 or -1; keyfwd and keyback hold
// Right or Left on the display window's picture, the key repeating at the
// interval as a keyboard's auto-repeat does. At an end of the clip
// the run starts again as a user pressing again would: release, go to the
// other end where needed, press again.
// Beside the figures of the run it prints the two limits of how often the
// picture can change: the decoder's own rate (a plain decode of the clip's
// first SECONDS on the same cores and frame threads, in a child process) and
// the paint rate (decoded pictures handed to the player one after another,
// each as soon as the one before is painted, on the same display and cores),
// and the target: 90 % of the lesser of the two.
#include "controller.h"
#include "message_box.h"
#include "plain_decode.h"
#include "program_windows.h"
#include "video_player.h"
#include "video_surface.h"
#include "windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace qdv;

namespace {

enum class Mode { Fwd, Back, TimerFwd, TimerBack, KeyFwd, KeyBack };

struct ModeName
{
    const char *name;
    Mode mode;
};
constexpr ModeName modeNames[] = {
    { "fwd", Mode::Fwd },
    { "back", Mode::Back },
    { "timerfwd", Mode::TimerFwd },
    { "timerback", Mode::TimerBack },
    { "keyfwd", Mode::KeyFwd },
    { "keyback", Mode::KeyBack },
};

// A held key's first repeat comes after the keyboard's delay (X's default).
constexpr int keyRepeatDelayMs = 660;
// Gaps between pictures are also reported from this far into a run on, past
// the start of a held key or button.
constexpr qint64 settledAfterNs = 1000000000;

// The longest gaps listed with where they fell (the frames on either side),
// so that a stall shows whether it comes at a start point of the clip.
constexpr size_t longestGapsListed = 3;

// How often the benchmark looks whether the run has reached an end of the clip.
constexpr int endCheckMs = 5;

// The paint rate: this many pictures are decoded beforehand and handed to the
// player in turn for paintSeconds, once the last step of the run is answered
// (waited for up to answerWaitMs) and the engine had settleMs more to finish
// the work the run left it.
constexpr int64_t paintPictures = 48;
constexpr int paintSeconds = 3;
constexpr int answerWaitMs = 20000;
constexpr int settleMs = 1000;
// The picture should change at least at this share of the lesser of the two
// rates it can change at: the decoder's and the window's paint rate.
constexpr double targetShare = 0.9;

// Percentile of a sorted vector (nearest rank); 0 when empty.
template<typename T>
double percentile(const std::vector<T> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    size_t rank = size_t(p / 100.0 * double(sorted.size() - 1) + 0.5);
    return double(sorted[std::min(rank, sorted.size() - 1)]);
}

// The pictures that reached the screen: when each one changed, how far it moved.
struct PaintLog
{
    int direction = 1; // +1 forward, -1 back
    qint64 lastIndex = -1;
    qint64 lastChangeNs = -1;
    bool restarting = false; // since a restart, until a picture of the new run
    long paints = 0;
    long changes = 0;
    long wrongWay = 0;
    std::vector<double> gapsMs; // between two picture changes of one run
    double largestSettledGapMs = 0; // the largest gap after the run's first second
    qint64 runStartNs = -1;
    std::vector<long> skipped; // frames jumped over between two painted ones
    struct Gap
    {
        double ms = 0;
        qint64 from = 0, to = 0; // the pictures before and after it
        double atSeconds = 0; // into the run, where it began
    };
    std::vector<Gap> longest; // the longest gaps, longest first

    void noteGap(const Gap &gap)
    {
        auto at = std::find_if(
            longest.begin(), longest.end(), [&](const Gap &g) { return g.ms < gap.ms; });
        longest.insert(at, gap);
        if (longest.size() > longestGapsListed)
            longest.pop_back();
    }

    void painted(qint64 index, qint64 nowNs)
    {
        ++paints;
        if (index == lastIndex)
            return;
        ++changes;
        if (restarting && lastIndex >= 0 && (index - lastIndex) * direction >= 0) {
            // A picture of the run before the restart, painted after it: the
            // new run begins with the jump to the other end, still to come.
            lastIndex = index;
            return;
        }
        restarting = false;
        if (lastIndex >= 0 && lastChangeNs >= 0) {
            const qint64 moved = (index - lastIndex) * direction;
            if (moved < 0) {
                ++wrongWay;
                std::fprintf(stderr, "bench_hold: the picture went from %lld to %lld\n",
                    (long long)lastIndex, (long long)index);
            } else
                skipped.push_back(long(moved - 1));
            gapsMs.push_back((nowNs - lastChangeNs) / 1e6);
            noteGap({ gapsMs.back(), lastIndex, index, (lastChangeNs - runStartNs) / 1e9 });
            if (runStartNs >= 0 && lastChangeNs - runStartNs >= settledAfterNs)
                largestSettledGapMs = std::max(largestSettledGapMs, gapsMs.back());
        }
        lastIndex = index;
        lastChangeNs = nowNs;
    }
    // A restart jumps to the other end: the first picture there starts a new run.
    void restarted()
    {
        lastChangeNs = -1;
        restarting = true;
    }
    // The measured run starts: what came before it does not count.
    void reset(int runDirection, qint64 nowNs)
    {
        *this = PaintLog();
        direction = runDirection;
        runStartNs = nowNs;
    }
};

// CPU seconds the calling thread has used.
double threadCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double peakRssMib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Runs the event loop until `done` holds or `ms` have passed, looking every
// few milliseconds (without spinning, which would take a core from the run);
// whether it holds.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done()) {
        look.start(endCheckMs);
        loop.exec();
    }
    return done();
}

bool waitForClip(Controller &c)
{
    waitUntil([&] { return c.nextf->isEnabled() && c.Slider1->maximum() >= 2; }, 20000);
    // Let the exact index settle the slider's range before the run starts.
    waitUntil([] { return false; }, 500);
    return c.nextf->isEnabled();
}

// How many pictures a second the window paints when each is there at once:
// `pictures` handed to the player in turn, the next as soon as the one
// before is painted, for `seconds`.
double paintRate(VideoPlayer &player, const std::vector<media::FramePtr> &pictures, int seconds)
{
    if (pictures.empty())
        return 0;
    size_t next = 0;
    long paints = 0;
    auto handNext = [&] { player.showDecodedFrame(pictures[next++ % pictures.size()]); };
    const QMetaObject::Connection painted
        = QObject::connect(&player, &VideoPlayer::framePainted, [&](qint64 index) {
              if (index != pictures[(next - 1) % pictures.size()]->index())
                  return; // a paint of the picture before, not the one handed last
              ++paints;
              handNext();
          });
    QElapsedTimer clock;
    clock.start();
    handNext();
    waitUntil([] { return false; }, seconds * 1000);
    QObject::disconnect(painted);
    return double(paints) / (double(clock.nsecsElapsed()) / 1e9);
}

// Moves the position to frame n as a user dragging the slider there would.
void dragSliderTo(Controller &c, int n)
{
    c.Slider1->setValue(n);
    c.Slider1_Click();
}

} // namespace

int main(int argc, char **argv)
{
    // The decoder's own rate, apart and before any thread starts (a fork).
    PlainDecode decoder;
    if (argc > 1) {
        const int decodeSeconds = argc > 3 ? std::max(1, atoi(argv[3])) : 15;
        try {
            decoder = plainDecodeApart(argv[1], 0, decodeSeconds);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "bench_hold: cannot decode %s: %s\n", argv[1], error.what());
            return 1;
        }
    }
    QApplication app(argc, argv);
    const ModeName *mode = nullptr;
    for (const ModeName &m : modeNames)
        if (argc > 2 && std::strcmp(argv[2], m.name) == 0)
            mode = &m;
    if (!mode) {
        std::fprintf(stderr,
            "usage: bench_hold CLIP fwd|back|timerfwd|timerback|keyfwd|keyback [SECONDS] "
            "[INTERVAL_MS]\n");
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int seconds = argc > 3 ? std::max(1, atoi(argv[3])) : 15;
    const QString interval = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("33");
    const bool back
        = mode->mode == Mode::Back || mode->mode == Mode::TimerBack || mode->mode == Mode::KeyBack;
    const bool byKey = mode->mode == Mode::KeyFwd || mode->mode == Mode::KeyBack;

    installProgramWindows();
    auto &c = static_cast<Controller &>(windows::controller());
    c.show();
    AbstractDisplayWindow &d = windows::wmp();
    auto *player = dynamic_cast<VideoPlayer *>(&d.MediaPlayer1());
    if (!player) {
        std::fprintf(stderr, "bench_hold: not the real player\n");
        return 1;
    }
    c.ofilename->setText(clip);
    player->open(clip);
    d.show();
    if (!waitForClip(c)) {
        std::fprintf(stderr, "bench_hold: the clip did not load\n");
        return 1;
    }
    // The slider's maximum is the frame count, one past the last frame.
    const int last = c.Slider1->maximum();
    const qint64 lastFrame = last - 1;

    // An end of the clip opens "end of file!" or "start of file!": answer at once.
    // The picture then jumps to the other end: that is no step the wrong way.
    QElapsedTimer clock;
    clock.start();
    PaintLog log;
    long ends = 0;
    setMessageBoxHandler([&](const QString &) {
        ++ends;
        log.restarted();
    });
    const QMetaObject::Connection logged = QObject::connect(player, &VideoPlayer::framePainted,
        [&](qint64 index) { log.painted(index, clock.nsecsElapsed()); });

    long ticks = 0;
    QObject::connect(&c.Timer1, &QTimer::timeout, [&] { ++ticks; });

    // A held key: one press, then repeats at the interval after the keyboard's delay.
    QWidget *picture = player;
    const Qt::Key key = back ? Qt::Key_Left : Qt::Key_Right;
    QTimer keyRepeat;
    QObject::connect(&keyRepeat, &QTimer::timeout, [&] {
        keyRepeat.setInterval(interval.toInt());
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(picture, &repeat);
    });
    // The step of the run. Stepping back past the start turns the step's sign
    // ("start of file!"), after which "<" would walk forward: a user starting
    // again sets the step first.
    auto setStep = [&] {
        c.changeapart->setText(
            mode->mode == Mode::TimerBack ? QStringLiteral("-1") : QStringLiteral("1"));
    };
    // Press and release, as the user does it: through the handlers of the button
    // (held), of "timer play", or of the key.
    auto press = [&] {
        if (back) {
            // Just after "start of file!" the position text still says -1, and
            // the slider's handler sends a drag back to 0 (turning the step
            // again): the user drags once more.
            dragSliderTo(c, last);
            if (c.Slider1->value() != last)
                dragSliderTo(c, last);
        }
        setStep();
        if (byKey) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(picture, &down);
            keyRepeat.start(keyRepeatDelayMs);
        } else if (mode->mode == Mode::Fwd)
            c.nextf_MouseDown();
        else if (mode->mode == Mode::Back)
            c.backf_MouseDown();
        else if (c.timerplay->text() == QLatin1String("timer play"))
            c.timerplay_Click();
    };
    auto release = [&] {
        if (byKey) {
            keyRepeat.stop();
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(picture, &up);
        } else if (mode->mode == Mode::Fwd)
            c.nextf_MouseUp();
        else if (mode->mode == Mode::Back)
            c.backf_MouseUp();
        else if (c.timerplay->text() == QLatin1String("stop timer"))
            c.timerplay_Click();
    };
    // Forward runs end by themselves (the controller stops its timer and goes
    // to 0); a run back stays at 0, its timer still going.
    long restarts = 0;
    QTimer endCheck;
    QObject::connect(&endCheck, &QTimer::timeout, [&] {
        // A held Right goes on from 0 after "end of file!" by itself.
        const bool ended = back ? c.Slider1->value() == 0 : !byKey && !c.Timer1.isActive();
        if (!ended)
            return;
        release();
        ++restarts;
        log.restarted();
        press();
        log.runStartNs = clock.nsecsElapsed(); // a new press: its first second again
    });

    // The UI thread's stalls: the longest gap between two turns of a 1 ms probe.
    qint64 lastProbe = 0, longestStall = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestStall = std::max(longestStall, now - lastProbe);
        lastProbe = now;
    });

    c.timerint->setText(interval);
    setStep();
    if (back) {
        // Start from the end with the picture there, as a user who went there first.
        dragSliderTo(c, last);
        waitUntil([&] { return log.lastIndex == lastFrame; }, 10000);
    }
    log.reset(back ? -1 : 1, clock.nsecsElapsed());
    ticks = 0;
    const int64_t shownBefore = player->framesShown();
    const int64_t supersededBefore = player->framesSuperseded();
    const int64_t decodedBefore = player->picturesDecoded();
    const int64_t convertedBefore = player->framesConverted();
    const double convertMsBefore = player->convertMilliseconds();
    const double uiCpuBefore = threadCpuSeconds();
    press();
    endCheck.start(endCheckMs);
    probe.start();
    lastProbe = clock.nsecsElapsed();
    const qint64 start = lastProbe;
    // exit(), not quit(): quit() would close the windows first.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    const double elapsed = (clock.nsecsElapsed() - start) / 1e9;
    const double uiCpuMs = (threadCpuSeconds() - uiCpuBefore) * 1e3;
    const int64_t shownInRun = player->framesShown() - shownBefore;
    const int64_t supersededInRun = player->framesSuperseded() - supersededBefore;
    const int64_t decodedInRun = player->picturesDecoded() - decodedBefore;
    const int64_t convertedInRun = player->framesConverted() - convertedBefore;
    const double convertMsInRun = player->convertMilliseconds() - convertMsBefore;
    // The size the frames were drawn at, in device pixels.
    const QSize view = player->surface()->frameSize();
    const QSize converted = player->surface()->frame().size();
    endCheck.stop();
    probe.stop();
    release();
    QObject::disconnect(logged);
    const double peakRss = peakRssMib();

    // What the window can paint, once the engine is done with the run's work:
    // the last step answered (else its answer would replace a picture handed),
    // and the prefetch after it done.
    // The player trails the slider by a step while the timer steps (the tick
    // moves it to the slider's value before moving the slider): its own
    // position is the frame asked for last.
    waitUntil(
        [&] {
            return player->shownFrame()
                && player->shownFrame()->index() == std::llround(player->currentPosition());
        },
        answerWaitMs);
    waitUntil([] { return false; }, settleMs);
    const double paintsPerSecond = paintRate(
        *player, decodeFirstPictures(clip.toStdString(), 0, paintPictures), paintSeconds);
    const double target = targetShare * std::min(decoder.fps(), paintsPerSecond);

    QStringList gapList;
    for (const PaintLog::Gap &g : log.longest)
        gapList << QStringLiteral("{\"ms\": %1, \"from\": %2, \"to\": %3, \"at_s\": %4}")
                       .arg(g.ms, 0, 'f', 1)
                       .arg(g.from)
                       .arg(g.to)
                       .arg(g.atSeconds, 0, 'f', 2);
    const QString longestGaps = gapList.join(QStringLiteral(", "));
    std::sort(log.gapsMs.begin(), log.gapsMs.end());
    std::sort(log.skipped.begin(), log.skipped.end());
    const long paints = log.paints;
    const long changes = log.changes;
    std::printf("{\"mode\": \"%s\", \"interval_ms\": %s, \"seconds\": %.2f, \"ticks\": %ld, "
                "\"frames_painted\": %ld, \"frames_painted_per_s\": %.1f, "
                "\"picture_changes\": %ld, \"picture_changes_per_s\": %.1f, "
                "\"gap_ms\": {\"median\": %.1f, \"p90\": %.1f, \"p99\": %.1f, \"max\": %.1f, "
                "\"max_after_1s\": %.1f}, "
                "\"skipped\": {\"median\": %.0f, \"p90\": %.0f, \"p99\": %.0f, \"max\": %.0f}, "
                "\"wrong_way\": %ld, \"restarts\": %ld, \"end_messages\": %ld, "
                "\"longest_ui_stall_ms\": %.1f, \"peak_rss_mib\": %.0f, \"view\": \"%dx%d\", "
                "\"converted\": \"%dx%d\", "
                "\"frames_shown\": %lld, \"frames_superseded\": %lld, \"frames_converted\": %lld, "
                "\"ui_cpu_ms_per_paint\": "
                "%.2f, \"ui_convert_ms_per_frame\": %.2f, \"pictures_decoded\": %lld, "
                "\"pictures_decoded_per_s\": %.1f, \"pictures_not_shown\": %lld, "
                "\"longest_gaps\": [%s], "
                "\"decoder\": {\"threads\": %d, \"frames\": %lld, \"fps\": %.1f}, "
                "\"paint_per_s\": %.1f, \"target_changes_per_s\": %.1f}\n",
        mode->name, qPrintable(interval), elapsed, ticks, paints, paints / elapsed, changes,
        changes / elapsed, percentile(log.gapsMs, 50), percentile(log.gapsMs, 90),
        percentile(log.gapsMs, 99), log.gapsMs.empty() ? 0.0 : log.gapsMs.back(),
        log.largestSettledGapMs, percentile(log.skipped, 50), percentile(log.skipped, 90),
        percentile(log.skipped, 99), log.skipped.empty() ? 0.0 : double(log.skipped.back()),
        log.wrongWay, restarts, ends, longestStall / 1e6, peakRss, view.width(), view.height(),
        converted.width(), converted.height(), (long long)shownInRun, (long long)supersededInRun,
        (long long)convertedInRun, paints > 0 ? uiCpuMs / double(paints) : 0.0,
        convertedInRun > 0 ? convertMsInRun / double(convertedInRun) : 0.0, (long long)decodedInRun,
        double(decodedInRun) / elapsed, (long long)std::max<int64_t>(0, decodedInRun - shownInRun),
        qPrintable(longestGaps), decoder.threads, (long long)decoder.frames, decoder.fps(),
        paintsPerSecond, target);
    delete &c;
    return 0;
}
