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
// At the start of a run the clock runs before the sound has been heard long
// enough to say where it stands, so for its first second it may close the
// gap to the reports' average faster.
// Pure: the caller gives the times and keeps it under its own lock.

namespace media {

class FollowedClock
{
public:
    // How many seconds of reports the offset to the steady clock averages:
    // all reports so far until there are this many seconds of them, then a
    // moving average. (Not one that starts from the first report: that one
    // says least, and an 8 s average would hold its error for seconds.)
    static constexpr double averagingSeconds = 8.0;
    // How fast the offset may change, in seconds per second: the clock runs
    // between 0.5 % slower and 0.5 % faster than the steady clock, far more
    // than a sound card drifts (0.01 %), too little to see in a picture.
    static constexpr double maxSlew = 0.005;
    // For the first startSeconds of a run the offset may change by
    // startSlew: the first report can be some 20-40 ms off where the sound
    // turns out to be (its output has barely started), and at 0.5 % that
    // would take several seconds to close; at 5 % for one second, a picture
    // or two early or late are made up as the clip starts.
    static constexpr double startSeconds = 1.0; // from start(), or the first report
    static constexpr double startSlew = 0.05;
    // A report further than this from the clock is followed at once.
    static constexpr double snapSeconds = 0.12;

    // Forgets everything: the next report sets the clock.
    void reset();
    // A run starts at clip time `from`, at steady time `now`: the clock runs
    // on the steady clock from there until the sound's reports come, then
    // follows them as above, from where it stands (it never goes back).
    void start(double from, double now);
    bool started() const { return m_started; }
    // A report of the sound's played position `played` (seconds) at the
    // steady time `now` (seconds).
    void follow(double played, double now);
    // The clock at steady time `now`: never less than it gave before.
    // Before the first report, nothing to follow: `now` as is.
    double at(double now);

private:
    bool m_started = false;
    bool m_reported = false; // a report came since the start
    double m_target = 0; // the reports' average offset to the steady clock
    double m_averaged = 0; // seconds of reports in m_target, up to averagingSeconds
    double m_offset = 0; // the offset in use, slewed towards m_target
    double m_startedAt = 0; // steady time of the run's first report
    double m_lastReport = 0; // steady time of the last report
    double m_lastSlew = 0; // steady time m_offset was last slewed to
    double m_lastGiven = 0; // the most at() has given
};

} // namespace media
