// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How far the sound handed to the sink runs ahead of the sound it has played:
// its buffer and the device's latency. The sound a PulseAudio sink takes
// moves with what it plays (it asks for more as it plays), steadily, within
// one request's size; the played time QAudioSink reports stalls for 20-30 ms
// every second or so and jumps ahead by 50-80 ms every few seconds. So the
// played position is taken as what was handed out minus this lag, which
// averages the difference of the two over up to half a minute. Each run of
// sound is a new stream of the sink, whose buffer may differ from the last
// one's (measured: 160 ms, then 105 ms after a pause), so a run's lag is
// learned afresh from its own samples. Pure; the caller keeps it on one
// thread.

namespace qdv {

class SinkLag
{
public:
    // The longest stretch of samples the lag averages, in seconds: the
    // played time's jumps come every few seconds and average out over it.
    static constexpr double averagingSeconds = 30.0;

    // A sample at steady time `now`: the sound handed to the sink and the
    // time it reports played, both in seconds since the run began. Played
    // time that has caught up with the sound handed out (a sink that has not
    // started, or ran dry) says nothing about the lag and is left out. Less
    // sound handed out than before means a new run: the lag starts afresh.
    void sample(double handedOut, double played, double now);
    bool known() const { return m_known; }
    double seconds() const { return m_lag; }

private:
    bool m_known = false;
    double m_lag = 0;
    double m_averaged = 0; // seconds of samples in the average so far, up to averagingSeconds
    double m_last = 0; // steady time of the last sample
    double m_handedOut = 0; // the sound handed out at the last sample
};

} // namespace qdv
