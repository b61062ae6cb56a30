// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clock pictures are timed by while sound plays: it runs on the steady
// clock and follows the positions the sound output reports played, smoothly.
// Those reports are coarse (PulseAudio's, through QAudioSink, stall for
// 20-30 ms every second or so and jump ahead by 50-80 ms every few seconds,
// around a true position that moves with the steady clock), so the clock
// follows their average over several seconds, changes its offset to the
// steady clock by a small slew only, and never goes back. A report far
// from the clock (the sound stalled, or started late) is followed at once.
// Pure: the caller gives the times and keeps it under its own lock.

namespace media {

class FollowedClock
{
public:
    // How many seconds of reports the offset to the steady clock averages.
    static constexpr double averagingSeconds = 8.0;
    // How fast the offset may change, in seconds per second: the clock runs
    // between 0.5 % slower and 0.5 % faster than the steady clock, far more
    // than a sound card drifts (0.01 %), too little to see in a picture.
    static constexpr double maxSlew = 0.005;
    // A report further than this from the clock is followed at once.
    static constexpr double snapSeconds = 0.12;

    // Forgets everything: the next report sets the clock.
    void reset();
    bool started() const { return m_started; }
    // A report of the sound's played position `played` (seconds) at the
    // steady time `now` (seconds).
    void follow(double played, double now);
    // The clock at steady time `now`: never less than it gave before.
    // Before the first report, nothing to follow: `now` as is.
    double at(double now);

private:
    bool m_started = false;
    double m_target = 0; // the reports' average offset to the steady clock
    double m_offset = 0; // the offset in use, slewed towards m_target
    double m_lastReport = 0; // steady time of the last report
    double m_lastSlew = 0; // steady time m_offset was last slewed to
    double m_lastGiven = 0; // the most at() has given
};

} // namespace media
