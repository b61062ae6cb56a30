// SPDX-License-Identifier: GPL-3.0-or-later
// The clock pictures follow while sound plays, on its own: played positions
// reported as a sound output reports them, and where the clock stands.

#include "followed_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using media::FollowedClock;

// The sound's true played position at steady time t, and the report of it.
struct Sound
{
    std::function<double(double)> truth;
    std::function<double(double)> noise = [](double) { return 0.0; };
};

// What PulseAudio's played time through QAudioSink looks like (measured):
// every 1.5 s it stalls for 25 ms, and every third time it jumps ahead by
// what the three stalls lost.
double stallsAndJumps(double t)
{
    const double phase = std::fmod(t, 4.5);
    const int stalls = int(phase / 1.5);
    const double intoStall = phase - 1.5 * stalls;
    return -0.025 * stalls - std::min(intoStall, 0.025);
}

// The drift the sound and the picture showed before this clock: the reports
// fall 10 ms behind every 3.75 s and jump back by 40 ms every 15 s.
double creepsAndJumpsBack(double t)
{
    return -0.010 * int(std::fmod(t, 15.0) / 3.75);
}

double average(const std::function<double(double)> &f, double from, double to)
{
    double sum = 0;
    int n = 0;
    for (double t = from; t < to; t += 0.001, ++n)
        sum += f(t);
    return sum / n;
}

struct Case
{
    const char *what;
    Sound sound;
    double settled; // seconds after which the clock must be near the sound
    double within; // how near, seconds
    double eventFrom = -1, eventTo = -1; // where the sound itself jumps or stalls
};

// Plays 60 s: a report every 5 ms, the clock read every 2 ms in between.
void play(const Case &c)
{
    SCOPED_TRACE(c.what);
    FollowedClock clock;
    const double t0 = 1000;
    const double bias = average(c.sound.noise, 0, 45);
    double lastClock = -1, lastT = 0, worst = 0, nextReport = 0;
    for (double t = 0; t < 60; t += 0.002) {
        if (t >= nextReport) {
            clock.follow(c.sound.truth(t) + c.sound.noise(t), t0 + t);
            nextReport += 0.005;
        }
        const double at = clock.at(t0 + t);
        if (lastClock >= 0) {
            ASSERT_GE(at, lastClock) << "went back at " << t;
            const bool event = t >= c.eventFrom && t <= c.eventTo;
            const double rate = (at - lastClock) / (t - lastT);
            // The first report was at t = 0.
            const double slew = t < FollowedClock::startSeconds ? FollowedClock::startSlew
                                                                : FollowedClock::maxSlew;
            if (!event) {
                ASSERT_LE(rate, 1 + slew + 1e-6) << "jumped at " << t;
                ASSERT_GE(rate, 1 - slew - 1e-6) << "held at " << t;
            }
        }
        if (t >= c.settled && !(t >= c.eventFrom && t <= c.eventTo))
            worst = std::max(worst, std::abs(at - (c.sound.truth(t) + bias)));
        lastClock = at;
        lastT = t;
    }
    EXPECT_LE(worst, c.within);
}

TEST(FollowedClock, FollowsThePlayedPositionSmoothly)
{
    const Case cases[] = {
        { "exact reports", { [](double t) { return t - 0.3; } }, 0.01, 0.001 },
        { "reports that stall and jump ahead", { [](double t) { return t + 2; }, stallsAndJumps },
            20, 0.008 },
        { "reports that creep and jump back",
            { [](double t) { return t + 2; }, creepsAndJumpsBack }, 20, 0.01 },
        { "a sound card 0.02 % fast", { [](double t) { return 5 + t * 1.0002; } }, 1, 0.002 },
        { "a sound card 0.02 % slow, coarse reports",
            { [](double t) { return 5 + t * 0.9998; }, stallsAndJumps }, 20, 0.01 },
        // Held while it stalls, then within a report's interval of it.
        { "the sound stalls 300 ms at 30 s", { [](double t) {
             return t < 30 ? t : t < 30.3 ? 30 : t - 0.3;
         } },
            0.01, 0.005, 30, 30.5 },
        { "the sound skips 500 ms ahead at 30 s", { [](double t) { return t < 30 ? t : t + 0.5; } },
            0.01, 0.001, 30, 30.01 },
        // As a sink starts: its first report is of the sound handed to it,
        // which it plays 25 ms later. Met within the first second and a half.
        { "the sound starts 25 ms after the first report",
            { [](double t) { return std::max(0.0, t - 0.025); } }, 1.5, 0.002 },
        { "the sound starts 40 ms after the first report, reports that stall and jump",
            { [](double t) { return 3 + std::max(0.0, t - 0.04); }, stallsAndJumps }, 20, 0.008 },
    };
    for (const Case &c : cases)
        play(c);
}

TEST(FollowedClock, StartsAtTheFirstReportAndRestartsAfterReset)
{
    FollowedClock clock;
    EXPECT_FALSE(clock.started());
    clock.follow(3.0, 100.0);
    EXPECT_TRUE(clock.started());
    EXPECT_DOUBLE_EQ(clock.at(100.5), 3.5);
    clock.reset();
    EXPECT_FALSE(clock.started());
    clock.follow(1.0, 200.0); // a new run from an earlier position
    EXPECT_DOUBLE_EQ(clock.at(200.25), 1.25);
}

// Play starts; the output's first reports come 20 ms later and say the sound
// is heard from 50 ms on. The picture has run on meanwhile: the clock keeps
// going from where it is, never back, and meets the sound within its start.
TEST(FollowedClock, RunsOnFromItsStartUntilTheSoundIsHeard)
{
    FollowedClock clock;
    clock.start(2.0, 100.0);
    EXPECT_TRUE(clock.started());
    double last = clock.at(100.02);
    EXPECT_NEAR(last, 2.02, 1e-9);
    for (double t = 100.02; t < 102; t += 0.005) {
        clock.follow(2.0 + std::max(0.0, t - 100.05), t);
        const double at = clock.at(t);
        ASSERT_GE(at, last) << "went back at " << t;
        last = at;
    }
    EXPECT_NEAR(clock.at(102), 2.0 + 1.95, 0.002);
}

} // namespace
