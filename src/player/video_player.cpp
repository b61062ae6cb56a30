// SPDX-License-Identifier: GPL-3.0-or-later
#include "video_player.h"

#include "log_channel.h"
#include "player_controls.h"
#include "task_bar.h"
#include "twips.h"
#include "video_surface.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qdv {

namespace {

    // The design-time size of the component, before a clip gives it one.
    constexpr float designWidth = 4290;
    constexpr float designHeight = 3795;

    // Frames are converted at the picture's size up to twice the screen's size, and at
    // least up to this size whatever the screen.
    constexpr QSize smallestConversionBound(3840, 2160);

    // The longest an engine thread waits with a frame of stepping for the picture before
    // it to be painted (FrameMailbox): about a paint's time; a paint that never comes (a
    // window not shown) holds nothing up for longer.
    constexpr std::chrono::milliseconds paintWait(20);

} // namespace

VideoPlayer::VideoPlayer(QWidget *parent)
    : QWidget(parent)
    , m_mailbox(paintWait)
    , m_engine(makeEngine())
    , m_surface(new VideoSurface(this))
    , m_controls(new PlayerControls(this))
{
    setObjectName("MediaPlayer1");
    m_judges.setMaxThreadCount(1);
    m_judges.setThreadPriority(QThread::IdlePriority);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setGeometry(twips::rect(m_left, m_top, designWidth, designHeight));
    resizeEvent(nullptr);
    m_engine->setAudioOutput(&m_audio);

    // Frames are converted when they are painted: one that a newer frame replaces before
    // the next paint costs nothing.
    m_surface->setBeforePaint([this] { convertShownFrame(); });
    connect(m_surface, &VideoSurface::frameSizeChanged, this, &VideoPlayer::updatePicture);
    connect(m_surface, &VideoSurface::painted, this, &VideoPlayer::pictureDone);
    connect(m_surface, &VideoSurface::painted, this, &VideoPlayer::framePainted);
    connect(
        m_controls, &PlayerControls::playPauseClicked, this, &VideoPlayer::togglePlayFromControls);
    connect(m_controls, &PlayerControls::seekRequested, this, &VideoPlayer::seekFromControls);
}

// An engine whose callbacks reach this player: engine threads park the newest frame and
// post one call to the UI thread.
std::unique_ptr<media::Engine> VideoPlayer::makeEngine()
{
    auto engine = std::make_unique<media::Engine>();
    // Frames of stepping wait for the picture before them to be painted; playback's keep
    // their time.
    engine->setFrameCallback(
        [this, e = engine.get()](const media::FramePtr &frame, uint64_t serial) {
            frameFromEngine(frame, serial, e->playState() != media::Engine::PlayState::Playing);
        });
    engine->setIndexCallback([this] {
        QMetaObject::invokeMethod(this, &VideoPlayer::indexCompleted, Qt::QueuedConnection);
    });
    engine->setEndCallback([this] {
        QMetaObject::invokeMethod(this, &VideoPlayer::playbackEnded, Qt::QueuedConnection);
    });
    engine->setFileChangedCallback([this] {
        QMetaObject::invokeMethod(this, &VideoPlayer::fileCutShort, Qt::QueuedConnection);
    });
    return engine;
}

void VideoPlayer::frameFromEngine(const media::FramePtr &frame, uint64_t serial, bool afterPaint)
{
    if (m_mailbox.post(frame, serial, afterPaint))
        QMetaObject::invokeMethod(this, &VideoPlayer::takeFrame, Qt::QueuedConnection);
}

void VideoPlayer::showDecodedFrame(const media::FramePtr &frame)
{
    if (m_open)
        frameFromEngine(frame, m_engine->currentSerial(), false);
}

VideoPlayer::~VideoPlayer()
{
    // Stop the engine's threads first: no callback may run into a half-destroyed widget.
    m_engine.reset();
    m_judges.waitForDone();
}

void VideoPlayer::requireClip() const
{
    if (!m_open)
        throw PlayerError("no clip open");
}

void VideoPlayer::raiseEvent(const std::function<void()> &event)
{
    // The host's handlers trap their own errors; nothing may escape into Qt's event loop.
    try {
        event();
    } catch (...) {
        qCWarning(logPlayer) << "a handler of the host let an error out; it was dropped";
    }
}

// ---- opening ----

void VideoPlayer::open(const QString &path)
{
    // The file is opened in an engine of its own: one it refuses leaves the clip that
    // was open as it was, at its frame.
    std::unique_ptr<media::Engine> fresh = makeEngine();
    try {
        // Bounded: probes the head of the file and decodes its first frame.
        fresh->open(path.toStdString());
    } catch (const std::exception &error) {
        qCWarning(logPlayer).noquote() << "cannot open" << path << "-" << error.what();
        throw PlayerError(error.what());
    } catch (...) {
        qCWarning(logPlayer).noquote() << "cannot open" << path;
        throw PlayerError("cannot open the file");
    }
    closeClip();
    // The old engine's threads end here, before the mailbox can take frames of the new one.
    m_engine = std::move(fresh);
    m_mailbox.clear();
    m_engine->setAudioOutput(&m_audio);
    m_open = true;
    m_openedStill = true;
    m_loading = true;
    m_loadedQueued = false;
    m_changeReported = false;
    ++m_openCount;
    m_path = path;
    const media::StreamInfo info = m_engine->info();
    m_surface->setVideo(videoDisplaySize(), info.rotation);
    m_controls->setFrameCount(int(std::min<int64_t>(m_engine->frameCount(), INT32_MAX)));
    applyDisplaySize();
    if (info.hasAudio)
        m_audio.open();
    // The engine decoded frame 0 while opening: show it now, without a round trip.
    if (const media::FramePtr first = m_engine->currentFrame())
        showFrame(first);
    else
        m_engine->requestFrame(0);
}

void VideoPlayer::closeClip()
{
    if (m_engine->isOpen())
        m_engine->close();
    m_mailbox.clear();
    m_open = false;
    m_loading = false;
    m_path.clear();
    m_positionWritten = false;
    m_writtenPosition = 0;
    m_shownFrame.reset();
    m_previousShown.reset();
    m_waitingToBeJudged = {};
    m_repeats.clear();
    m_typicalDuration = 0;
    m_convertedFrame.reset();
    m_backImage = QImage();
    m_surface->clear();
    m_controls->setFrameCount(0);
    m_controls->setPlaying(false);
    m_controls->setPosition(0, QString());
    m_controls->setDetails(QString());
}

QString VideoPlayer::mediaInfoString(int kind)
{
    return kind == ClipPath ? m_path : QString();
}

// ---- frames from the engine ----

void VideoPlayer::takeFrame()
{
    const auto [frame, serial] = m_mailbox.take();
    // A frame answering an older request than the newest one is never shown, unless it
    // was passed on the way to the newest one (a held step outrunning the decoder).
    if (!frame || !m_open || !m_engine->stillWanted(serial, frame->index())) {
        pictureDone();
        return;
    }
    showFrame(frame);
    // A picture that will not be painted (hidden) holds up no frame after it.
    if (!m_surface->isVisible() || m_surface->pictureRect().isEmpty())
        pictureDone();
}

void VideoPlayer::pictureDone()
{
    m_mailbox.pictureDone();
}

void VideoPlayer::showFrame(const media::FramePtr &frame)
{
    m_shownFrame = frame;
    ++m_framesShown;
    updatePicture();
    updateControlsPosition(frame->index());
    if (m_loading && !m_loadedQueued) {
        // Raised from the event loop, never inside open() or another call of the host.
        m_loadedQueued = true;
        QMetaObject::invokeMethod(
            this, [this, clip = m_openCount] { finishLoading(clip); }, Qt::QueuedConnection);
    }
}

void VideoPlayer::finishLoading(int clip)
{
    if (clip != m_openCount || !m_loading)
        return;
    m_loading = false;
    if (isVisible())
        m_surface->repaint(); // on screen before the host hears of the clip
    if (newStream)
        raiseEvent(newStream);
}

QSize VideoPlayer::conversionSize() const
{
    QSize size = m_surface->frameSize();
    if (size.isEmpty())
        return size;
    // While playing, a picture smaller than the frame is converted at the frame's own size
    // (swscale's unscaled path, 1.6 ms for 1080p against 6 ms scaled) and scaled while
    // painting; a held frame gets swscale's bilinear scaling (see pause(), stop()).
    const QSize own(m_shownFrame->width(), m_shownFrame->height());
    if (m_engine->playState() == media::Engine::PlayState::Playing && size.width() < own.width()
        && size.height() < own.height())
        size = own;
    // A picture far larger than the screen (200 % of a huge clip) is converted smaller and
    // scaled while painting: memory stays bounded. Never below UHD, so that a 1080p or 4K
    // picture at its own size is converted unscaled on any screen (scaling it down here
    // and up again while painting cost more than twice as much and blurred it).
    const QScreen *scr = screen();
    const QSize most
        = ((scr ? scr->geometry().size() * scr->devicePixelRatio() : QSize(1920, 1080)) * 2)
              .expandedTo(smallestConversionBound);
    if (size.width() > most.width() || size.height() > most.height())
        size = size.scaled(most, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return size;
}

bool VideoPlayer::pictureIsCurrent(QSize size) const
{
    return m_shownFrame == m_convertedFrame && m_surface->frame().size() == size;
}

void VideoPlayer::updatePicture()
{
    if (m_shownFrame && !pictureIsCurrent(conversionSize()))
        m_surface->update(m_surface->pictureRect());
}

void VideoPlayer::convertShownFrame()
{
    if (!m_shownFrame)
        return;
    const QSize size = conversionSize();
    // The surface holds this very frame at this size already: the stop() that comes with
    // every step of the controller costs nothing.
    if (size.isEmpty() || pictureIsCurrent(size))
        return;
    QElapsedTimer timer;
    timer.start();
    // Converted into the image that is not on screen, then swapped in whole.
    if (m_backImage.size() != size || !m_backImage.isDetached())
        m_backImage = QImage(size, QImage::Format_RGB32);
    if (m_backImage.isNull())
        return;
    if (!m_converter.convert(*m_shownFrame, m_backImage))
        return;
    const QImage shown = m_surface->frame();
    m_surface->setFrame(m_backImage, m_shownFrame->index());
    m_convertedFrame = m_shownFrame;
    m_backImage = shown;
    ++m_framesConverted;
    m_convertMs += double(timer.nsecsElapsed()) / 1e6;
}

void VideoPlayer::updateControlsPosition(int64_t frame)
{
    const QString text = m_displayMode == Frames
        ? QString::number(frame)
        : QString::number(m_engine->frameTime(frame), 'f', 2);
    m_controls->setPosition(int(std::min<int64_t>(frame, INT32_MAX)), text);
    describeShownFrame();
}

int64_t VideoPlayer::framesSuperseded() const
{
    return m_mailbox.superseded();
}

int64_t VideoPlayer::picturesDecoded() const
{
    return m_engine ? m_engine->stats().picturesDecoded : 0;
}

void VideoPlayer::indexCompleted()
{
    if (!m_open)
        return;
    m_controls->setFrameCount(int(std::min<int64_t>(m_engine->frameCount(), INT32_MAX)));
    learnTypicalDuration();
    if (const std::string failure = m_engine->indexFailure(); !failure.empty())
        qCWarning(logPlayer).noquote() << "the clip could not be indexed, only its first frame"
                                       << "is shown -" << QString::fromStdString(failure);
    // Until now frames were numbered from estimates; ask again for the position in the
    // exact numbering, so that the picture is the frame the numbers say.
    if (m_engine->playState() != media::Engine::PlayState::Playing && m_shownFrame)
        m_engine->requestFrame(positionToFrame());
}

// The engine's word that the open file was cut short. It may come from an
// engine this player has let go of since (a clip opened after it): only the
// open clip's own file counts, and only once.
void VideoPlayer::fileCutShort()
{
    if (!m_open || m_changeReported || !m_engine->fileChanged())
        return;
    m_changeReported = true;
    qCWarning(logPlayer).noquote() << m_path << "changed while it was read";
    if (fileChanged)
        raiseEvent(fileChanged);
}

void VideoPlayer::noteSoundFailure() const
{
    if (const std::string failure = m_engine->audioFailure(); !failure.empty())
        qCWarning(logPlayer).noquote() << "the sound could not be played, playback ran silent -"
                                       << QString::fromStdString(failure);
}

void VideoPlayer::playbackEnded()
{
    if (!m_open)
        return;
    m_controls->setPlaying(false);
    m_audio.setPaused(true);
    noteSoundFailure();
    updatePicture(); // the last frame at its best
    if (m_endReported)
        return;
    m_endReported = true;
    if (endOfStream)
        raiseEvent([this] { endOfStream(0); });
}

// ---- transport ----

void VideoPlayer::play()
{
    requireClip();
    m_openedStill = false;
    // At the last frame, play starts again from the first, as players do (the
    // engine plays from the frame asked for, on screen yet or not).
    const int64_t count = m_engine->frameCount();
    if (m_engine->playState() != media::Engine::PlayState::Playing && count > 0
        && positionToFrame() >= count - 1)
        m_engine->requestFrame(0);
    m_positionWritten = false;
    m_endReported = false;
    m_engine->play();
    m_controls->setPlaying(true);
}

void VideoPlayer::pause()
{
    requireClip();
    m_engine->pause();
    m_audio.setPaused(true);
    noteSoundFailure();
    m_controls->setPlaying(false);
    updatePicture(); // the held frame at its best
}

void VideoPlayer::stop()
{
    // Stop is also the program's exit and step command: harmless without a clip.
    if (!m_open)
        return;
    m_openedStill = false;
    m_engine->stop();
    m_audio.setPaused(true);
    m_controls->setPlaying(false);
    updatePicture(); // the held frame at its best
}

void VideoPlayer::togglePlayFromControls()
{
    if (!m_open)
        return;
    if (m_engine->playState() == media::Engine::PlayState::Playing)
        pause();
    else
        play();
}

int VideoPlayer::playState()
{
    if (!m_open)
        return NoClip;
    if (m_loading)
        return Waiting;
    switch (m_engine->playState()) {
    case media::Engine::PlayState::Playing:
        return Playing;
    case media::Engine::PlayState::Paused:
        return Paused;
    case media::Engine::PlayState::Stopped:
        break;
    }
    // A clip just opened stands still at its first frame, ready to step: paused, not
    // stopped, until play or stop is asked for.
    return m_openedStill ? Paused : Stopped;
}

// ---- positions ----

double VideoPlayer::currentPosition()
{
    if (!m_open)
        return 0;
    if (m_positionWritten && m_engine->playState() != media::Engine::PlayState::Playing)
        return m_writtenPosition;
    return m_displayMode == Frames ? double(m_engine->positionFrame()) : m_engine->position();
}

void VideoPlayer::setCurrentPosition(double pos)
{
    requireClip();
    if (std::isnan(pos))
        throw PlayerError("invalid property value");
    if (m_displayMode == Frames) {
        const double last = double(std::max<int64_t>(0, m_engine->frameCount() - 1));
        pos = std::clamp(pos, 0.0, last);
    } else {
        pos = std::clamp(pos, 0.0, std::max(0.0, m_engine->duration()));
    }
    m_writtenPosition = pos;
    m_positionWritten = true;
    m_openedStill = false;
    m_audio.setPaused(true);
    m_engine->requestFrame(positionToFrame());
    m_controls->setPlaying(false);
}

int64_t VideoPlayer::positionToFrame() const
{
    if (!m_positionWritten)
        return m_engine->positionFrame(); // the newest frame asked for
    if (m_displayMode == Frames)
        return int64_t(std::floor(m_writtenPosition + 1e-9));
    return m_engine->frameAtTime(m_writtenPosition);
}

void VideoPlayer::stepFrames(int delta)
{
    requireClip();
    goToFrame(positionToFrame() + delta);
}

void VideoPlayer::goToFrame(long long frame)
{
    requireClip();
    const int64_t last = std::max<int64_t>(0, m_engine->frameCount() - 1);
    const int64_t n = std::clamp<int64_t>(frame, 0, last);
    // Written as the frame's own position, so that reads return it in either unit.
    m_writtenPosition = m_displayMode == Frames ? double(n) : m_engine->frameTime(n);
    m_positionWritten = true;
    m_audio.setPaused(true);
    m_engine->requestFrame(n);
    m_controls->setPlaying(false);
}

void VideoPlayer::seekFromControls(int frame)
{
    if (!m_open)
        return;
    m_positionWritten = false;
    m_engine->requestFrame(frame);
    m_controls->setPlaying(false);
}

double VideoPlayer::selectionEnd()
{
    if (!m_open)
        return 0;
    return m_displayMode == Frames ? double(m_engine->frameCount()) : m_engine->duration();
}

void VideoPlayer::setDisplayMode(int mode)
{
    if (mode != Seconds && mode != Frames)
        throw PlayerError("invalid property value");
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    // The written value was in the old unit: from now on report the frame it showed.
    m_positionWritten = false;
    if (m_shownFrame)
        updateControlsPosition(m_shownFrame->index());
}

// ---- size and place ----

QSize VideoPlayer::videoDisplaySize() const
{
    const media::StreamInfo info = m_engine->info();
    int w = info.width;
    const int h = info.height;
    if (info.sarNum > 0 && info.sarDen > 0 && info.sarNum != info.sarDen)
        w = std::max(1, int(std::lround(double(w) * info.sarNum / info.sarDen)));
    if (info.rotation == 90 || info.rotation == 270)
        return QSize(h, w);
    return QSize(w, h);
}

int VideoPlayer::barHeight() const
{
    return m_controls->anyShown() ? m_controls->barHeight() : 0;
}

void VideoPlayer::resizeEvent(QResizeEvent *)
{
    const int bar = barHeight();
    const int w = QWidget::width();
    const int h = QWidget::height();
    m_surface->setGeometry(0, 0, w, std::max(0, h - bar));
    m_controls->setGeometry(0, std::max(0, h - bar), w, bar);
}

void VideoPlayer::resizePicture(QSize picture)
{
    resize(picture.width(), picture.height() + barHeight());
    // A hidden widget gets its resize event late; the layout must be right at once.
    resizeEvent(nullptr);
}

void VideoPlayer::applyDisplaySize()
{
    if (m_preset == DisplaySize::FullScreen) {
        enterFullScreen();
        return;
    }
    if (!m_open)
        return;
    const QScreen *scr = screen();
    const QSize screenSize = scr ? scr->geometry().size() : QSize(1024, 768);
    // The sizes in the video's own pixels are device pixels: one video pixel per
    // screen pixel at "100 %" on a scaled screen too.
    resizePicture(pictureSizeForPreset(
        m_preset, videoDisplaySize(), m_surface->size(), screenSize, devicePixelRatioF()));
}

void VideoPlayer::setDisplaySize(int preset)
{
    if (!isDisplaySize(preset))
        throw PlayerError("invalid property value");
    const auto wanted = DisplaySize(preset);
    if (m_fullScreen) {
        if (wanted == DisplaySize::FullScreen)
            return;
        leaveFullScreen();
    }
    if (wanted == DisplaySize::FullScreen)
        m_presetBeforeFullScreen = m_preset;
    m_preset = wanted;
    applyDisplaySize();
}

void VideoPlayer::enterFullScreen()
{
    if (m_fullScreen)
        return;
    m_fullScreen = true;
    m_geometryBeforeFullScreen = geometry();
    const QScreen *scr = screen();
    setWindowFlags(windowFlags() | Qt::Window);
    winId(); // the native window, made before it is mapped
    QWindow *host = hostWindow();
    if (host)
        platform::leaveOutOfTaskBar(*windowHandle());
    // The geometry too: without a window manager the full-screen state alone does nothing.
    if (scr)
        setGeometry(scr->geometry());
    showFullScreen();
    // After the map: Qt clears the transient hint of a window of this type there.
    if (host)
        platform::makeTransientFor(*windowHandle(), *host);
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

QWindow *VideoPlayer::hostWindow() const
{
    QWidget *host = parentWidget() ? parentWidget()->window() : nullptr;
    return host && windowHandle() ? host->windowHandle() : nullptr;
}

void VideoPlayer::leaveFullScreen()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    m_preset = m_presetBeforeFullScreen;
    setWindowFlags(Qt::Widget);
    setWindowState(Qt::WindowNoState);
    setGeometry(m_geometryBeforeFullScreen);
    move(twips::toPixels(m_left), twips::toPixels(m_top));
    show();
}

void VideoPlayer::keyPressEvent(QKeyEvent *event)
{
    if (m_fullScreen && event->key() == Qt::Key_Escape) {
        leaveFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoPlayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_fullScreen) {
        leaveFullScreen();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void VideoPlayer::setShowControls(bool show)
{
    const QSize picture = m_surface->size();
    m_controls->setButtonShown(show);
    if (!m_fullScreen)
        resizePicture(picture);
}

void VideoPlayer::setShowPositionControls(bool show)
{
    const QSize picture = m_surface->size();
    m_controls->setPositionShown(show);
    if (!m_fullScreen)
        resizePicture(picture);
}

void VideoPlayer::setLeft(float twips)
{
    m_left = twips;
    if (!m_fullScreen)
        move(twips::toPixels(m_left), twips::toPixels(m_top));
}

void VideoPlayer::setTop(float twips)
{
    m_top = twips;
    if (!m_fullScreen)
        move(twips::toPixels(m_left), twips::toPixels(m_top));
}

float VideoPlayer::width()
{
    return float(twips::fromPixels(QWidget::width()));
}

float VideoPlayer::height()
{
    return float(twips::fromPixels(QWidget::height()));
}

} // namespace qdv
