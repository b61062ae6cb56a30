// SPDX-License-Identifier: GPL-3.0-or-later
// The ring between the engine's audio thread and the sound card.
#include "audio_output.h"

#include <QtTest>

#include <string>

class TestAudioRing : public QObject
{
    Q_OBJECT

private slots:
    void keepsOrderAcrossTheWrap();
    void takesWholeFramesOnly();
    void noDeviceMeansSteadyClock();
};

void TestAudioRing::keepsOrderAcrossTheWrap()
{
    qdv::AudioRing ring(8);
    QCOMPARE(ring.write("abcdef", 6), size_t(6));
    char out[16] = {};
    QCOMPARE(ring.read(out, 4), size_t(4));
    QCOMPARE(std::string(out, 4), std::string("abcd"));
    QCOMPARE(ring.write("ghijklmn", 8), size_t(6)); // only what fits
    QCOMPARE(ring.queued(), size_t(8));
    QCOMPARE(ring.read(out, 16), size_t(8));
    QCOMPARE(std::string(out, 8), std::string("efghijkl"));
    ring.write("xy", 2);
    ring.clear();
    QCOMPARE(ring.read(out, 16), size_t(0));
}

void TestAudioRing::takesWholeFramesOnly()
{
    qdv::AudioRing ring(10);
    char out[4];
    ring.write("12345678", 8);
    ring.read(out, 3); // the card may take any number of bytes
    // 5 bytes free, but only one whole 4-byte frame fits.
    QCOMPARE(ring.write("abcdefgh", 8, 4), size_t(4));
    QCOMPARE(ring.queued(), size_t(9));
}

void TestAudioRing::noDeviceMeansSteadyClock()
{
    // Without a sound server there is no output device: the engine must be told.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("a sound server is configured");
    qdv::QtAudioOutput output;
    if (output.open())
        QSKIP("this machine has a sound device");
    QCOMPARE(output.playedFrames(), int64_t(-1));
    const int16_t samples[4] = {};
    QCOMPARE(output.write(samples, 2), 0);
}

QTEST_GUILESS_MAIN(TestAudioRing)
#include "tst_audio_ring.moc"
