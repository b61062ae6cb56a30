// SPDX-License-Identifier: GPL-3.0-or-later
#include "display_size.h"

#include <algorithm>
#include <cmath>

namespace qdv {

namespace {

    // Works out the picture size for each display preset in logical pixels. pictureSizeForPreset
    // picks the rule: scaling the video by a factor, taking a share of the screen's area, fitting
    // into the current area, or the screen itself. Computed sizes are kept to at least 1 by 1.
    QSize scaled(QSize video, double factor)
    {
        return QSize(std::max(1, int(std::lround(video.width() * factor))),
            std::max(1, int(std::lround(video.height() * factor))));
    }

    // A size of the video's aspect whose area is the given share of the screen's area.
    QSize shareOfScreenArea(QSize video, QSize screen, double share)
    {
        // An empty size has no usable aspect or area and would lead to a division by zero below.
        if (video.isEmpty() || screen.isEmpty())
            return video;
        const double area = share * double(screen.width()) * double(screen.height());
        const double aspect = double(video.width()) / double(video.height());
        // Width is height times aspect, so area is height squared times aspect. A quarter of
        // 1920x1080 is 518400; at 16:9 that gives height 540 and width 960.
        const double height = std::sqrt(area / aspect);
        return QSize(
            std::max(1, int(std::lround(height * aspect))), std::max(1, int(std::lround(height))));
    }

} // namespace

bool isDisplaySize(int preset)
{
    return preset >= int(DisplaySize::Own) && preset <= int(DisplaySize::HalfScreen);
}

QSize fitInto(QSize video, QSize box)
{
    if (video.isEmpty() || box.isEmpty())
        return box;
    // Integer scaling can reach 0: a 1000x1 video in a 100x100 box gives 100x0, raised to 100x1.
    return video.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QSize pictureSizeForPreset(
    DisplaySize preset, QSize video, QSize current, QSize screen, double deviceRatio)
{
    // At a ratio of 2, a 1920x1080 video has an own size of 960x540.
    const double perVideoPixel = deviceRatio > 0 ? 1.0 / deviceRatio : 1.0;
    switch (preset) {
    case DisplaySize::Own:
        return scaled(video, perVideoPixel);
    case DisplaySize::Half:
        return scaled(video, 0.5 * perVideoPixel);
    case DisplaySize::Double:
        return scaled(video, 2.0 * perVideoPixel);
    case DisplaySize::FullScreen:
        return screen;
    case DisplaySize::Fit:
        return fitInto(video, current);
    case DisplaySize::Sixteenth:
        return shareOfScreenArea(video, screen, 1.0 / 16.0);
    case DisplaySize::Quarter:
        return shareOfScreenArea(video, screen, 1.0 / 4.0);
    case DisplaySize::HalfScreen:
        return shareOfScreenArea(video, screen, 1.0 / 2.0);
    }
    return video;
}

} // namespace qdv
