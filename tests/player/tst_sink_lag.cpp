// SPDX-License-Identifier: GPL-3.0-or-later
// The sink's lag on its own: the sound handed to the sink as a PulseAudio sink
// takes it, the played time as QAudioSink reports it, and the lag between them.
#include "sink_lag.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The sound a sink asks for comes in requests of 100 ms as it plays.
double handedOutAt(double played, double lag)
{
    return std::ceil((played + lag) / 0.1) * 0.1;
}

// The played time QAudioSink reported (measured): every 1.5 s it stalls for
// 25 ms, and every third time it jumps ahead by what the stalls lost.
double stallsAndJumps(double t)
{
    const double phase = std::fmod(t, 4.5);
    const int stalls = int(phase / 1.5);
    return -0.025 * stalls - std::min(phase - 1.5 * stalls, 0.025);
}

struct Run
{
    double worst = 0; // the largest error of the lag after `settled`
    double last = 0; // the lag at the end
};

// Plays `seconds`, sampling every 5 ms; the sink plays from `starts` on
// (before, the played time is stuck at what was handed out).
Run play(double lag, const std::function<double(double)> &noise, double starts, double settled,
    double seconds)
{
    const auto handedOut = [&](double t) { return handedOutAt(std::max(0.0, t - starts), lag); };
    const auto played = [&](double t) { return t < starts ? handedOut(t) : t - starts + noise(t); };
    // Against the lag the samples give on average once the sink plays.
    double mean = 0;
    int n = 0;
    for (double t = starts; t < seconds; t += 0.005, ++n)
        mean += handedOut(t) - played(t);
    mean /= n;
    qdv::SinkLag sink;
    Run run;
    for (double t = 0; t < seconds; t += 0.005) {
        sink.sample(handedOut(t), played(t), 100 + t);
        if (t >= settled)
            run.worst = std::max(run.worst, std::abs(sink.seconds() - mean));
        run.last = sink.seconds();
    }
    return run;
}

} // namespace

class TestSinkLag : public QObject
{
    Q_OBJECT

private slots:
    void averagesOutTheReportsJumps();
    void leavesOutASinkThatHasNotStarted();
    void learnsEachRunAfresh();
};

void TestSinkLag::averagesOutTheReportsJumps()
{
    // clang-format off
    struct Case { double lag; bool noisy; double settled, within; const char *what; };
    const Case cases[] = {
        { 0.15, false, 10, 0.002, "exact played time" },
        { 0.15, true,  30, 0.004, "played time that stalls and jumps" },
        { 0.40, true,  30, 0.004, "a longer buffer" },
    };
    // clang-format on
    for (const Case &c : cases) {
        const Run run = play(
            c.lag, c.noisy ? stallsAndJumps : [](double) { return 0.0; }, 0, c.settled, 120);
        QVERIFY2(run.worst <= c.within,
            qPrintable(QString("%1: off by %2 ms").arg(c.what).arg(run.worst * 1000, 0, 'f', 1)));
    }
}

void TestSinkLag::leavesOutASinkThatHasNotStarted()
{
    // For its first 0.7 s the sink plays nothing: the lag is what follows.
    const Run run = play(
        0.2, [](double) { return 0.0; }, 0.7, 3, 10);
    QVERIFY2(run.worst <= 0.002, qPrintable(QString("off by %1 ms").arg(run.worst * 1000)));
    qdv::SinkLag none;
    none.sample(0.5, 0.5, 1);
    none.sample(0.5, 0, 2);
    QVERIFY(!none.known());
}

void TestSinkLag::learnsEachRunAfresh()
{
    // Each run is a new stream of the sink, and its buffer may differ from
    // the last one's (measured: 160 ms, then 105 ms after a pause). A second
    // run, with its handed-out count from 0 again, has its own lag within a
    // second, whatever the first run's was and however long it lasted.
    // clang-format off
    struct Case { double first, second; const char *what; };
    const Case cases[] = {
        { 0.16, 0.105, "a shorter buffer after a pause" },
        { 0.10, 0.20,  "a longer one" },
    };
    // clang-format on
    for (const Case &c : cases) {
        qdv::SinkLag sink;
        double t = 0;
        for (; t < 20; t += 0.005)
            sink.sample(handedOutAt(t, c.first), t, 100 + t);
        double worst = 0;
        for (double run = 0; run < 10; run += 0.005) {
            sink.sample(handedOutAt(run, c.second), run, 100 + t + run);
            if (run >= 1)
                worst = std::max(worst, std::abs(sink.seconds() - (c.second + 0.05)));
        }
        QVERIFY2(worst <= 0.004,
            qPrintable(QString("%1: off by %2 ms").arg(c.what).arg(worst * 1000, 0, 'f', 1)));
    }
}

QTEST_GUILESS_MAIN(TestSinkLag)
#include "tst_sink_lag.moc"
