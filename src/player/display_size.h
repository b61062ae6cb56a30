// SPDX-License-Identifier: GPL-3.0-or-later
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
// in logical pixels. video is the displayed size of the video in its own pixels (sample
// aspect ratio and rotation applied), current the picture area's present size, screen the
// screen's size, both logical; deviceRatio the screen's device pixels per logical pixel.
// The video's own size shows one video pixel per device pixel, so on a scaled screen it
// is the video's size divided by the ratio; half and double follow from it.
QSize pictureSizeForPreset(
    DisplaySize preset, QSize video, QSize current, QSize screen, double deviceRatio = 1.0);

// The largest size of the aspect of video that fits into box, centred by the caller.
QSize fitInto(QSize video, QSize box);

} // namespace qdv
