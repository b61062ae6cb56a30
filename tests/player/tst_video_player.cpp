// SPDX-License-Identifier: GPL-3.0-or-later
// The real player widget against generated clips. Every check of "which frame is shown"
// reads the frame number back from the widget's own rendering.
#include "frame_converter.h"
#include "shown_frame.h"
#include "twips.h"
#include "video_player.h"
#include "video_surface.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using qdv::Player;
using qdv::PlayerError;
using qdv::VideoPlayer;
using qdv::test::stuckMs;

class TestVideoPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusedFile_data();
    void refusedFile();
    void openShowsFirstFrameAndRaisesNewStreamOnce();
    void positionWrite_data();
    void positionWrite();
    void stepsBackAndForth();
    void playPauseStop();
    void endEventComesOnce();
    void displaySizes_data();
    void displaySizes();
    void fullScreenLeft_data();
    void fullScreenLeft();
    void hidingControlsChangesHeight();
    void ownControlsDriveThePlayer();
    void aspectAndRotation_data();
    void aspectAndRotation();
    void movingDoesNotRedraw();
    void ownSizeIsOneVideoPixelPerDevicePixel();
    void heldPictureIsTheFrameAtFullQuality_data();
    void heldPictureIsTheFrameAtFullQuality();
    void refusedValues();

private:
    QString clip(const QString &name) const { return m_fixtures.filePath(name); }
    void openAndWait(const QString &path);
    int shown(int turnBack = 0) const { return shownFrameCode(m_player->surface(), turnBack); }
    void expectShown(int frame, int turnBack = 0);
    QSize picture() const { return m_player->surface()->size(); }
    bool showsExactConversion() const;

    QDir m_fixtures;
    std::unique_ptr<QWidget> m_host; // stands for the display window's Picture1
    VideoPlayer *m_player = nullptr;
    int m_newStreams = 0;
    int m_ends = 0;
};

void TestVideoPlayer::initTestCase()
{
    const QString dir = qEnvironmentVariable("QDV_FIXTURE_DIR");
    QVERIFY2(!dir.isEmpty(), "QDV_FIXTURE_DIR is not set");
    m_fixtures = QDir(dir);
    QVERIFY2(m_fixtures.exists("clip.mp4"), "the fixtures have not been generated");
}

void TestVideoPlayer::init()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(900, 700);
    m_player = new VideoPlayer(m_host.get());
    m_newStreams = 0;
    m_ends = 0;
    m_player->newStream = [this] { ++m_newStreams; };
    m_player->endOfStream = [this](int) { ++m_ends; };
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get(), stuckMs));
}

void TestVideoPlayer::cleanup()
{
    m_host.reset();
    m_player = nullptr;
}

void TestVideoPlayer::openAndWait(const QString &path)
{
    const int before = m_newStreams;
    m_player->open(path);
    QTRY_COMPARE_WITH_TIMEOUT(m_newStreams, before + 1, stuckMs);
}

void TestVideoPlayer::expectShown(int frame, int turnBack)
{
    QTRY_COMPARE_WITH_TIMEOUT(shown(turnBack), frame, stuckMs);
    // It stays: no later, stale answer replaces it.
    QTest::qWait(150);
    QCOMPARE(shown(turnBack), frame);
}

void TestVideoPlayer::refusedFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("goodClipFirst");
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("text") << "text" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("text after a good clip") << "text" << true;
}

void TestVideoPlayer::refusedFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, goodClipFirst);
    QTemporaryDir temp;
    QString path = temp.filePath("refused.mp4");
    if (kind == "text" || kind == "empty") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "text")
            file.write("this is not a movie\n");
    } else if (kind == "directory") {
        path = temp.path();
    }
    if (goodClipFirst)
        openAndWait(clip("clip.mp4"));
    const int streams = m_newStreams;

    if (goodClipFirst) {
        m_player->setCurrentPosition(37);
        expectShown(37);
    }
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->open(path));
    QTest::qWait(200);
    QCOMPARE(m_newStreams, streams);
    if (goodClipFirst) {
        // The clip that was open stays open, at its frame, and still plays.
        QCOMPARE(m_player->playState(), int(Player::Stopped));
        QCOMPARE(m_player->mediaInfoString(Player::ClipPath), clip("clip.mp4"));
        QCOMPARE(m_player->currentPosition(), 37.0);
        QCOMPARE(shown(), 37);
        m_player->setCurrentPosition(12);
        expectShown(12);
        m_player->play();
        QTRY_VERIFY_WITH_TIMEOUT(shown() > 12, stuckMs);
        return;
    }
    QCOMPARE(m_player->playState(), int(Player::NoClip));
    QCOMPARE(m_player->mediaInfoString(Player::ClipPath), QString());
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->play());
    QCOMPARE(shown(), -1); // the picture is empty
}

void TestVideoPlayer::openShowsFirstFrameAndRaisesNewStreamOnce()
{
    QCOMPARE(m_player->playState(), int(Player::NoClip));
    m_player->open(clip("clip.mp4"));
    QCOMPARE(m_player->playState(), int(Player::Waiting)); // loading; the event is to come
    QCOMPARE(m_newStreams, 0);
    QCOMPARE(m_player->mediaInfoString(Player::ClipPath), clip("clip.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(m_newStreams, 1, stuckMs);
    QCOMPARE(shown(), 0); // on screen when the event came
    // No auto-start: the clip stands still at frame 0 and says so as paused, until
    // play or stop is asked for or a position is written.
    QCOMPARE(m_player->playState(), int(Player::Paused));
    QTRY_COMPARE_WITH_TIMEOUT(m_player->selectionEnd(), 100.0, stuckMs);
    m_player->setDisplayMode(Player::Seconds);
    QCOMPARE(m_player->selectionEnd(), 4.0);
    QTest::qWait(300);
    QCOMPARE(m_newStreams, 1);

    openAndWait(clip("h264_bframes.mp4")); // a second open: one more event
    QTest::qWait(300);
    QCOMPARE(m_newStreams, 2);
    QCOMPARE(m_player->mediaInfoString(Player::ClipPath), clip("h264_bframes.mp4"));
}

void TestVideoPlayer::positionWrite_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("written");
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("read");
    const int f = Player::Frames, s = Player::Seconds;
    QTest::newRow("frames 37") << "clip.mp4" << f << 37.0 << 37 << 37.0;
    QTest::newRow("frames last") << "clip.mp4" << f << 99.0 << 99 << 99.0;
    QTest::newRow("frames past the end") << "clip.mp4" << f << 250.0 << 99 << 99.0;
    QTest::newRow("frames below 0") << "clip.mp4" << f << -5.0 << 0 << 0.0;
    QTest::newRow("frames fraction") << "clip.mp4" << f << 12.6 << 12 << 12.6;
    QTest::newRow("seconds 1") << "clip.mp4" << s << 1.0 << 25 << 1.0;
    QTest::newRow("seconds frame's own time") << "clip.mp4" << s << 0.52 << 13 << 0.52;
    QTest::newRow("seconds just before the next") << "clip.mp4" << s << 0.5599 << 13 << 0.5599;
    QTest::newRow("seconds past the end") << "clip.mp4" << s << 100.0 << 99 << 4.0;
    QTest::newRow("B-frames, open GOP") << "h264_bframes.mp4" << f << 61.0 << 61 << 61.0;
    QTest::newRow("MPEG program stream") << "mpeg2.mpg" << f << 47.0 << 47 << 47.0;
}

void TestVideoPlayer::positionWrite()
{
    QFETCH(QString, file);
    QFETCH(int, mode);
    QFETCH(double, written);
    QFETCH(int, frame);
    QFETCH(double, read);
    openAndWait(clip(file));
    QVERIFY(m_player->surface()->frameSize().isValid());
    m_player->setDisplayMode(mode);
    QTRY_VERIFY_WITH_TIMEOUT(m_player->selectionEnd() > 0, stuckMs);
    m_player->setCurrentPosition(written);
    QCOMPARE(m_player->currentPosition(), read); // at once, before the frame comes
    expectShown(frame);
    QCOMPARE(m_player->currentPosition(), read);
    QCOMPARE(m_player->playState(), int(Player::Stopped));
}

void TestVideoPlayer::stepsBackAndForth()
{
    openAndWait(clip("h264_bframes.mp4"));
    for (int frame : { 50, 49, 48, 47, 30, 29, 31, 32, 0, 99 }) {
        m_player->setCurrentPosition(frame);
        expectShown(frame);
    }
}

void TestVideoPlayer::playPauseStop()
{
    openAndWait(clip("clip.mp4"));
    m_player->stop();
    QCOMPARE(m_player->playState(), int(Player::Stopped)); // no longer as opened
    m_player->play();
    QCOMPARE(m_player->playState(), int(Player::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(shown() >= 10, stuckMs); // it advances
    QVERIFY(m_player->currentPosition() >= 5);

    m_player->pause();
    QCOMPARE(m_player->playState(), int(Player::Paused));
    QTest::qWait(100);
    const int paused = shown();
    const double pausedAt = m_player->currentPosition();
    QTest::qWait(400);
    QCOMPARE(shown(), paused); // pause holds
    QCOMPARE(m_player->currentPosition(), pausedAt);

    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(shown() > paused, stuckMs);
    m_player->stop();
    QCOMPARE(m_player->playState(), int(Player::Stopped));
    QTest::qWait(100);
    const int stopped = shown();
    QVERIFY(stopped > paused);
    QTest::qWait(400);
    QCOMPARE(shown(), stopped); // stop holds the frame
    m_player->setCurrentPosition(3); // and the position stays writable
    expectShown(3);
}

void TestVideoPlayer::endEventComesOnce()
{
    openAndWait(clip("clip.mp4"));
    m_player->setCurrentPosition(88);
    expectShown(88);
    m_player->play();
    QTRY_COMPARE_WITH_TIMEOUT(m_ends, 1, stuckMs);
    QTest::qWait(500);
    QCOMPARE(m_ends, 1);
    QVERIFY(m_player->playState() != Player::Playing);
    QCOMPARE(shown(), 99);

    // Play at the last frame starts again from the first.
    m_player->play();
    QCOMPARE(m_player->playState(), int(Player::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(shown() < 50, stuckMs);
    QTRY_VERIFY_WITH_TIMEOUT(shown() > 5, stuckMs); // and plays on
    QCOMPARE(m_player->playState(), int(Player::Playing));
}

void TestVideoPlayer::displaySizes_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QSize>("exact"); // a size the table fixes, or invalid
    QTest::addColumn<double>("share"); // else this share of the screen's area, 4:3 kept
    QTest::newRow("0 own size") << 0 << QSize(320, 240) << 0.0;
    QTest::newRow("1 half") << 1 << QSize(160, 120) << 0.0;
    QTest::newRow("2 double") << 2 << QSize(640, 480) << 0.0;
    QTest::newRow("4 fit into 500x300") << 4 << QSize(400, 300) << 0.0;
    QTest::newRow("5 a sixteenth") << 5 << QSize() << 1.0 / 16;
    QTest::newRow("6 a quarter") << 6 << QSize() << 1.0 / 4;
    QTest::newRow("7 a half") << 7 << QSize() << 1.0 / 2;
}

void TestVideoPlayer::displaySizes()
{
    QFETCH(int, preset);
    QFETCH(QSize, exact);
    QFETCH(double, share);
    openAndWait(clip("clip.mp4"));
    const int bar = m_player->QWidget::height() - picture().height();
    QVERIFY(bar > 0); // the own controls are shown by default
    if (preset == 4) {
        m_player->setDisplaySize(2);
        m_player->resize(500, 300 + bar); // the current size, set from outside
    }
    m_player->setDisplaySize(preset);
    // The sizes in video pixels are device pixels: logical ones on a scaled screen
    // (this test runs with QT_SCALE_FACTOR 2 and 1.5 too).
    if (preset <= 2)
        exact = (QSizeF(exact) / m_player->devicePixelRatioF()).toSize();
    if (exact.isValid()) {
        QCOMPARE(picture(), exact);
    } else {
        const QSize screen = m_player->screen()->geometry().size();
        const double area = double(picture().width()) * picture().height();
        QVERIFY2(std::abs(area / (share * screen.width() * screen.height()) - 1) < 0.015,
            qPrintable(QString("area %1").arg(area)));
        QVERIFY(std::abs(double(picture().width()) / picture().height() - 4.0 / 3) < 0.02);
    }
    // The extender size includes the controls.
    QCOMPARE(m_player->width(), float(qdv::twips::fromPixels(picture().width())));
    QCOMPARE(m_player->height(), float(qdv::twips::fromPixels(picture().height() + bar)));
    expectShown(0); // the frame follows the new size
}

void TestVideoPlayer::fullScreenLeft_data()
{
    QTest::addColumn<bool>("byDoubleClick");
    QTest::newRow("Esc") << false;
    QTest::newRow("double click") << true;
}

void TestVideoPlayer::fullScreenLeft()
{
    QFETCH(bool, byDoubleClick);
    openAndWait(clip("clip.mp4"));
    m_player->setDisplaySize(2);
    const QSize before = m_player->QWidget::size();
    m_player->setDisplaySize(3);
    QVERIFY(m_player->isWindow());
    QTRY_COMPARE_WITH_TIMEOUT(
        m_player->QWidget::size(), m_player->screen()->geometry().size(), stuckMs);
    expectShown(0);
    m_player->setLeft(1500); // the host's re-centring must not pull it out of full screen
    QVERIFY(m_player->isWindow());
    if (byDoubleClick)
        QTest::mouseDClick(m_player->surface(), Qt::LeftButton);
    else
        QTest::keyClick(m_player, Qt::Key_Escape);
    QVERIFY(!m_player->isWindow());
    QCOMPARE(m_player->parentWidget(), m_host.get());
    QCOMPARE(m_player->QWidget::size(), before);
    QCOMPARE(picture(), QSize(640, 480));
    QCOMPARE(m_player->pos(), QPoint(qdv::twips::toPixels(1500), 0));
    expectShown(0);
}

void TestVideoPlayer::hidingControlsChangesHeight()
{
    openAndWait(clip("clip.mp4"));
    const float shownHeight = m_player->height();
    const float shownWidth = m_player->width();
    m_player->setShowControls(false);
    m_player->setShowPositionControls(false);
    QCOMPARE(picture(), QSize(320, 240));
    QCOMPARE(m_player->height(), float(qdv::twips::fromPixels(240)));
    QVERIFY(m_player->height() < shownHeight);
    QCOMPARE(m_player->width(), shownWidth);
    expectShown(0);
    m_player->setShowControls(true);
    m_player->setShowPositionControls(true);
    QCOMPARE(m_player->height(), shownHeight);
    QCOMPARE(picture(), QSize(320, 240));
}

void TestVideoPlayer::ownControlsDriveThePlayer()
{
    openAndWait(clip("clip.mp4"));
    auto *button = m_player->findChild<QAbstractButton *>("playPause");
    auto *seek = m_player->findChild<QSlider *>("seekBar");
    auto *text = m_player->findChild<QLabel *>("positionText");
    QVERIFY(button && seek && text);
    QTRY_COMPARE_WITH_TIMEOUT(seek->maximum(), 99, stuckMs);

    seek->triggerAction(QAbstractSlider::SliderPageStepAdd); // a click in the trough
    const int target = seek->value();
    QVERIFY(target > 0);
    expectShown(target);
    QCOMPARE(m_player->currentPosition(), double(target));
    QCOMPARE(text->text(), QString::number(target));

    button->click();
    QCOMPARE(m_player->playState(), int(Player::Playing));
    QTRY_VERIFY_WITH_TIMEOUT(seek->value() > target + 5, stuckMs); // the bar follows playback
    button->click();
    QCOMPARE(m_player->playState(), int(Player::Paused));

    // The two flags hide their parts; the bar goes when both are off.
    m_player->setShowControls(false);
    QVERIFY(!button->isVisibleTo(m_player) && seek->isVisibleTo(m_player));
    m_player->setShowPositionControls(false);
    QVERIFY(!seek->parentWidget()->isVisibleTo(m_player));
}

void TestVideoPlayer::aspectAndRotation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("displayed");
    // turnBack undoes the turn the clip asks for, as ffmpeg's own autorotation shows it.
    QTest::addColumn<int>("turnBack");
    QTest::newRow("pixels twice as wide") << "player/sar2.mp4" << QSize(640, 240) << 0;
    QTest::newRow("turned by 90 degrees") << "player/rotated90.mp4" << QSize(240, 320) << 90;
}

void TestVideoPlayer::aspectAndRotation()
{
    QFETCH(QString, file);
    QFETCH(QSize, displayed);
    QFETCH(int, turnBack);
    openAndWait(clip(file));
    QCOMPARE(picture(), displayed);
    QCOMPARE(m_player->surface()->pictureRect().size(), displayed);
    expectShown(0, turnBack);
    m_player->setCurrentPosition(7);
    expectShown(7, turnBack);
    // Fitted into another shape, the aspect is kept and black fills the rest.
    m_player->resize(displayed.width() * 2, m_player->QWidget::height());
    QTRY_COMPARE_WITH_TIMEOUT(m_player->surface()->pictureRect().size(), displayed, stuckMs);
    expectShown(7, turnBack);
}

void TestVideoPlayer::movingDoesNotRedraw()
{
    openAndWait(clip("clip.mp4"));
    m_player->setCurrentPosition(20);
    expectShown(20);
    const int64_t shownBefore = m_player->framesShown();
    for (int i = 0; i < 10; ++i) {
        m_player->setLeft(float(i * 150));
        m_player->setTop(float(i * 75));
    }
    QCOMPARE(m_player->left(), 1350.f);
    QCOMPARE(m_player->top(), 675.f);
    QCOMPARE(m_player->pos(), QPoint(qdv::twips::toPixels(1350), qdv::twips::toPixels(675)));
    QTest::qWait(200);
    QCOMPARE(m_player->framesShown(), shownBefore); // nothing decoded or converted again
    QCOMPARE(shown(), 20);
}

bool TestVideoPlayer::showsExactConversion() const
{
    const media::FramePtr frame = m_player->shownFrame();
    const qdv::VideoSurface *surface = m_player->surface();
    if (!frame || surface->frame().size() != surface->frameSize())
        return false;
    QImage expected(surface->frameSize(), QImage::Format_RGB32);
    qdv::FrameConverter converter;
    return converter.convert(*frame, expected) && surface->frame() == expected;
}

// At "100 %" a video pixel is a device pixel whatever the screen's scale factor:
// the picture's logical size is the video's divided by the device pixel ratio, the
// frame is converted at the video's own size, and the picture painted is that frame
// unscaled, pixel for pixel.
void TestVideoPlayer::ownSizeIsOneVideoPixelPerDevicePixel()
{
    openAndWait(clip("clip.mp4")); // 320x240
    m_player->setDisplaySize(0);
    qdv::VideoSurface *surface = m_player->surface();
    const qreal ratio = surface->devicePixelRatioF();
    // The scale factor the test is run with is the one in effect.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    QCOMPARE(picture(), (QSizeF(320, 240) / ratio).toSize());
    QCOMPARE(surface->frameSize(), QSize(320, 240));
    m_player->setCurrentPosition(7);
    expectShown(7);
    QTRY_VERIFY_WITH_TIMEOUT(showsExactConversion(), stuckMs);
    const QImage painted
        = surface->grab(surface->pictureRect()).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(painted.size(), QSize(320, 240));
    QImage frame = surface->frame().convertToFormat(QImage::Format_RGB32);
    frame.setDevicePixelRatio(painted.devicePixelRatio());
    QCOMPARE(painted, frame);
}

void TestVideoPlayer::heldPictureIsTheFrameAtFullQuality_data()
{
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("how"); // "steps", "pause" or "stop" after playing
    QTest::newRow("1080p at its own size, steps") << "player/hd1080.mp4" << 0 << "steps";
    QTest::newRow("1080p at half size, steps") << "player/hd1080.mp4" << 1 << "steps";
    QTest::newRow("half size, paused while playing") << "clip.mp4" << 1 << "pause";
    QTest::newRow("half size, stopped while playing") << "clip.mp4" << 1 << "stop";
}

// The picture held on screen is the frame the position says, converted at the view's own
// size with the held frame's filter, pixel for pixel: never the picture of the frame
// before, nor the quicker one of playback, nor one scaled twice.
void TestVideoPlayer::heldPictureIsTheFrameAtFullQuality()
{
    QFETCH(QString, clipName);
    QFETCH(int, preset);
    QFETCH(QString, how);
    openAndWait(clip(clipName));
    m_player->setDisplaySize(preset);
    if (how == "steps") {
        // As the controller steps: stop, then the new position.
        for (int frame : { 12, 11, 10, 3, 29, 28 }) {
            m_player->stop();
            m_player->setCurrentPosition(frame);
            expectShown(frame);
            QCOMPARE(m_player->shownFrame()->index(), frame);
            QVERIFY(showsExactConversion());
        }
        return;
    }
    m_player->play();
    QTRY_VERIFY_WITH_TIMEOUT(shown() >= 5, stuckMs);
    if (how == "pause")
        m_player->pause();
    else
        m_player->stop();
    QTRY_VERIFY_WITH_TIMEOUT(showsExactConversion(), stuckMs);
    QCOMPARE(shown(), int(m_player->shownFrame()->index()));
}

void TestVideoPlayer::refusedValues()
{
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->setDisplaySize(8));
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->setDisplaySize(-1));
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->setDisplayMode(2));
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->setCurrentPosition(3)); // no clip
    openAndWait(clip("clip.mp4"));
    QVERIFY_THROWS_EXCEPTION(PlayerError, m_player->setCurrentPosition(qQNaN()));
    m_player->setCurrentPosition(5);
    expectShown(5);
}

QTEST_MAIN(TestVideoPlayer)
#include "tst_video_player.moc"
