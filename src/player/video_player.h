// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

#include "player.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QThreadPool>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <mutex>

#include "audio_output.h"
#include "display_size.h"
#include "engine.h"
#include "frame_converter.h"
#include "frame_mailbox.h"

namespace qdv {

class PlayerControls;
class VideoSurface;

// The media player component on the engine: the picture, the own controls under it, and
// sound. Every Player member runs on the UI thread and returns at once: frame requests
// are queued in the engine (the newest wins), reads come from the engine's snapshot.
// Engine callbacks arrive on engine threads and are handed to the UI thread through a
// one-frame mailbox and queued calls; nothing here touches a Qt object off the UI thread.
class VideoPlayer : public QWidget, public Player
{
    Q_OBJECT
public:
    explicit VideoPlayer(QWidget *parent);
    ~VideoPlayer() override;

    QWidget *widget() override { return this; }
    void play() override;
    void pause() override;
    void stop() override;
    void open(const QString &path) override;
    QString mediaInfoString(int kind) override;
    double currentPosition() override;
    void setCurrentPosition(double pos) override;
    double selectionEnd() override;
    int playState() override;
    void setDisplaySize(int preset) override;
    void setDisplayMode(int mode) override;
    void setShowControls(bool show) override;
    void setShowPositionControls(bool show) override;
    void setLeft(float twips) override;
    void setTop(float twips) override;
    float left() override { return m_left; }
    float top() override { return m_top; }
    float width() override;
    float height() override;
    media::FramePtr frameOnScreen() override { return m_shownFrame; }
    void stepFrames(int delta) override;
    void goToFrame(long long n) override;

    // For tests and benchmarks: the picture area, and counters of the frames shown and of
    // the frames that a newer one replaced before the UI thread could show them.
    VideoSurface *surface() const { return m_surface; }
    int64_t framesShown() const { return m_framesShown; }
    int64_t framesSuperseded() const;
    // The frames converted for painting, and the milliseconds of UI-thread time spent on it.
    int64_t framesConverted() const { return m_framesConverted; }
    double convertMilliseconds() const { return m_convertMs; }
    // The control bar's description of the frame on screen: time, type, marks.
    QString frameDetails() const;
    // Every picture the engine's video decoder gave for the open clip.
    int64_t picturesDecoded() const;
    // The decoded frame the picture on screen stands for.
    const media::FramePtr &shownFrame() const { return m_shownFrame; }
    // For benchmarks: hands a decoded frame to the picture as the engine hands the answer
    // to the newest request, through the mailbox; it is shown and painted as that would be.
    void showDecodedFrame(const media::FramePtr &frame);

signals:
    // A frame was painted on screen (UI thread).
    void framePainted(qint64 index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<media::Engine> makeEngine();
    // Any thread: parks the newest frame and posts one call of takeFrame(); with
    // afterPaint, once the picture before it is painted (or a while has passed).
    void frameFromEngine(const media::FramePtr &frame, uint64_t serial, bool afterPaint);
    // UI thread: the picture taken last is painted, or will not be: the next may come.
    void pictureDone();
    void requireClip() const;
    void takeFrame(); // UI thread: the newest frame from the mailbox
    void showFrame(const media::FramePtr &frame);
    void updatePicture(); // UI thread: paints the shown frame again where it changed
    void convertShownFrame(); // UI thread, before painting: the shown frame at its size
    bool pictureIsCurrent(QSize size) const; // the surface holds the shown frame at size
    QSize conversionSize() const; // the size the shown frame is converted at
    void finishLoading(int clip);
    void indexCompleted();
    void fileCutShort();
    void playbackEnded();
    void noteSoundFailure() const; // in the log, after a run of playback
    void seekFromControls(int frame);
    // The frame the position stands for: the one written, else the newest one asked for.
    int64_t positionToFrame() const;
    void togglePlayFromControls();
    void closeClip();
    void updateControlsPosition(int64_t frame);
    void describeShownFrame();
    void judgeRepeat(const media::FramePtr &before, const media::FramePtr &frame);
    void repeatJudged(int clip, int64_t frame, bool repeat);
    void learnTypicalDuration();

    QSize videoDisplaySize() const;
    int barHeight() const;
    void applyDisplaySize();
    void resizePicture(QSize picture);
    void enterFullScreen();
    // Full screen, the picture is a window of its own. It belongs to the
    // window it was part of (this one's native window, when both exist):
    // transient for it and out of the task bar, so that task bars list that
    // window alone, and minimize and restore both.
    QWindow *hostWindow() const;
    void leaveFullScreen();
    void raiseEvent(const std::function<void()> &event);

    // Engine threads post, the UI thread takes (declared before m_engine, which posts).
    FrameMailbox m_mailbox;

    // Everything below: UI thread only.
    QtAudioOutput m_audio; // outlives m_engine (declared first)
    std::unique_ptr<media::Engine> m_engine;
    FrameConverter m_converter;
    VideoSurface *m_surface = nullptr;
    PlayerControls *m_controls = nullptr;

    QString m_path; // the open clip's full path, "" with none
    bool m_open = false;
    bool m_loading = false; // opened, first frame not yet shown (play state 3)
    bool m_loadedQueued = false; // the first frame is in, the new-clip event is on its way
    int m_openCount = 0; // tells a queued new-clip event of an earlier open apart
    bool m_endReported = false; // the end event of the current play() was raised
    bool m_changeReported = false; // the file-changed event of this clip was raised
    bool m_openedStill = false; // opened and neither played nor stopped since: paused
    int m_displayMode = Frames;
    // The last position written, in the unit it was written in; reads return it until
    // playback moves the position (m_positionWritten false).
    bool m_positionWritten = false;
    double m_writtenPosition = 0;
    media::FramePtr m_shownFrame;
    media::FramePtr m_convertedFrame; // the frame the surface's picture was converted from
    QImage m_backImage; // the next frame is converted into this, then swapped in
    int64_t m_framesShown = 0;
    int64_t m_framesConverted = 0;
    double m_convertMs = 0;

    // The frames judged against the one before them: repeat or not. Judged on
    // m_judges' thread at idle priority, so that a step never waits for it and
    // decoding and painting never give it their CPU time; one at a time. A pair
    // shown while one is judged waits, the newest such pair only: the frame a
    // run of steps ends at is judged in the end.
    QHash<int64_t, bool> m_repeats;
    media::FramePtr m_previousShown;
    bool m_judging = false;
    struct JudgedPair
    {
        media::FramePtr before, frame;
    };
    JudgedPair m_waitingToBeJudged; // empty when none waits
    double m_typicalDuration = 0; // of the clip's frames, 0 until the index is complete
    QThreadPool m_judges; // its work is waited for in the destructor

    DisplaySize m_preset = DisplaySize::Own;
    bool m_fullScreen = false;
    DisplaySize m_presetBeforeFullScreen = DisplaySize::Own;
    QRect m_geometryBeforeFullScreen;
    float m_left = 0, m_top = 0; // extender Left/Top as written, twips
};

} // namespace qdv
