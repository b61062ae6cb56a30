// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio thread of playback: decodes the clip's sound from a given time,
// resamples it to AudioFormat (48 kHz stereo s16) and writes it to the
// AudioOutput until stopped. Started and stopped from the caller's thread.

#include "audio_sink.h"
#include "media_input.h"
#include "thread_annotations.h"

#include <atomic>
#include <thread>

namespace media {

class AudioWorker
{
public:
    // clipOffset: seconds of the video's first frame in the file's timeline.
    AudioWorker(MovieFilePtr file, int stream, double clipOffset, AudioOutput *output);
    ~AudioWorker(); // stops and joins

    void start(double fromSeconds); // clip seconds
    void stop(); // asks the thread to end and joins it (it ends in milliseconds)
    // True once the first samples reached the output: the clock may follow it.
    bool running() const { return m_writing; }
    double startSeconds() const { return m_from; }
    // True once the sound of this run has all been handed to the output.
    bool finished() const { return m_finished; }
    // Why the last run's sound failed ("" when none did); any thread.
    std::string failure() const;

private:
    void run();

    MovieFilePtr m_file;
    int m_stream;
    double m_clipOffset;
    AudioOutput *m_output;
    std::atomic<double> m_from { 0 };
    Interrupter m_interrupter;
    std::atomic<bool> m_writing { false };
    std::atomic<bool> m_finished { false };
    mutable Mutex m_failureMutex;
    std::string m_failure GUARDED_BY(m_failureMutex);
    std::thread m_thread;
};

} // namespace media
