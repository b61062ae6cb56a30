#pragma once

#include <QSize>

namespace qdv {

// The display-size presets of the component, in the order the option window writes them.
enum class DisplaySize {
    Own = 0, // the video's own size
    Half = 1, // half of it
    Double = 2, // twice it
    FullScreen = 3, // the whole screen, left by Esc or a double click
    Fit = 4, // the video fitted into the current picture area, aspect kept
    Sixteenth = 5, // a sixteenth of the screen's area, aspect kept
    Quarter = 6, // a quarter of the screen's area, aspect kept
    HalfScreen = 7, // half of the screen's area, aspect kept
};

// True for 0..7.
bool isDisplaySize(int preset);

// The size of the picture area (the video without the own controls) that a preset gives,
// in pixels. video is the displayed size of the video (sample aspect ratio and rotation
// applied), current the picture area's present size, screen the screen's size.
QSize pictureSizeForPreset(DisplaySize preset, QSize video, QSize current, QSize screen);

// The largest size of the aspect of video that fits into box, centred by the caller.
QSize fitInto(QSize video, QSize box);

} // namespace qdv
