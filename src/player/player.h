// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace media {
class VideoFrame;
}

namespace qdv {

// A failed player call: no clip open, a file that cannot be opened, a refused value.
// Callers trap it as a run-time error like any other.
class PlayerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The media player component hosted in the display window as MediaPlayer1.
// Every member runs on the UI thread and may throw PlayerError (or another
// std::exception); no caller checks results, handlers trap as they say.
class Player
{
public:
    // Play states as the component reports them.
    enum PlayState { Stopped = 0, Paused = 1, Playing = 2, Waiting = 3, NoClip = 6 };
    // Display modes: the unit of positions and of the selection end.
    enum DisplayMode { Seconds = 0, Frames = 1 };
    // Media information string kinds.
    static constexpr int ClipPath = 7;

    virtual ~Player() = default;

    // The widget that shows the movie; the display window parents it to Picture1.
    virtual QWidget *widget() = 0;

    virtual void play() = 0; // 2001
    virtual void pause() = 0; // 2002
    virtual void stop() = 0; // 2003: keeps the frame, position stays writable
    virtual void open(const QString &path) = 0; // 2010: throws at once for a file it refuses
    virtual QString mediaInfoString(int kind) = 0; // 2016: kind 7 is the clip's full path

    virtual double currentPosition() = 0; // 1027, in the unit of the display mode
    virtual void setCurrentPosition(double pos) = 0;
    virtual double selectionEnd() = 0; // 16: the clip's length in the same unit
    virtual int playState() = 0; // 1068

    virtual void setDisplaySize(int preset) = 0; // 1032, 0..7
    virtual void setDisplayMode(int mode) = 0; // 32, 0 seconds, 1 frames

    virtual void setShowControls(bool show) = 0; // 23
    virtual void setShowPositionControls(bool show) = 0; // 1086

    // Extender geometry in twips; width and height include the own controls.
    virtual void setLeft(float twips) = 0;
    virtual void setTop(float twips) = 0;
    virtual float left() = 0;
    virtual float top() = 0;
    virtual float width() = 0;
    virtual float height() = 0;

    // The picture on screen as the decoder gave it (nullptr with none): the
    // frame a saved or copied picture is made from.
    virtual std::shared_ptr<const media::VideoFrame> frameOnScreen() { return nullptr; }
    // Moves `delta` whole frames from the frame the position stands for, or
    // to frame n, in either display mode; both stop playback.
    virtual void stepFrames(int delta)
    {
        (void)delta;
        throw PlayerError("no frame steps");
    }
    virtual void goToFrame(long long n)
    {
        (void)n;
        throw PlayerError("no frame steps");
    }

    // The events. The host sets them; the component calls them on the UI thread,
    // from its event loop (never inside a call of the host).
    std::function<void(int)> endOfStream; // slot 10: playback reached the end
    std::function<void()> newStream; // slot 26: a clip is loaded, first frame shown
    // The open clip's file was found shorter than when it was opened: frames
    // past the cut have no picture now. Raised once per opened clip.
    std::function<void()> fileChanged;
};

} // namespace qdv
