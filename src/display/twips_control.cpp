// SPDX-License-Identifier: GPL-3.0-or-later
#include "twips_control.h"

#include "errors.h"
#include "twips.h"

#include <algorithm>

namespace qdv {

TwipsControl::TwipsControl(QWidget *widget, float left, float top, float width, float height)
    : m_widget(widget)
    , m_left(left)
    , m_top(top)
    , m_width(width)
    , m_height(height)
{
    apply();
}

void TwipsControl::setLeft(float twips)
{
    m_left = twips;
    apply();
}

void TwipsControl::setTop(float twips)
{
    m_top = twips;
    apply();
}

void TwipsControl::setWidth(float twips)
{
    // Checked before storing, so a refused width leaves both the kept value and the widget
    // unchanged.
    if (twips < 0)
        throw InvalidValueError();
    m_width = twips;
    apply();
}

void TwipsControl::setHeight(float twips)
{
    if (twips < 0)
        throw InvalidValueError();
    m_height = twips;
    apply();
}

void TwipsControl::setVisible(bool visible)
{
    // visible() returns this written value, which can be true while the widget is off screen
    // because its parent is hidden.
    m_visible = visible;
    m_widget->setVisible(visible);
}

void TwipsControl::apply()
{
    // The pixels are worked out afresh from the kept twips each time and never read back, so
    // rounding does not build up over repeated writes.
    m_widget->setGeometry(twips::rect(m_left, m_top, m_width, m_height));
}

ScrollBarControl::ScrollBarControl(
    QScrollBar *bar, float left, float top, float width, float height)
    : TwipsControl(bar, left, top, width, height)
    , m_bar(bar)
{
    // Gives the bar the range 0 to 32767, the starting value of m_max, so that the two agree
    // before the first setMax.
    m_bar->setRange(0, m_max);
}

void ScrollBarControl::setMax(std::int16_t max)
{
    // The written number is kept even when negative, while the bar stops at 0: after -200, max()
    // returns -200 and the bar's range is 0 to 0. Lowering the maximum below the bar's value also
    // moves the value down, which emits valueChanged.
    m_max = max;
    m_bar->setMaximum(std::max<int>(0, max));
}

void ScrollBarControl::setLargeChange(std::int16_t step)
{
    // A step of 0 or less is refused before anything is stored, so the previous step stays in
    // force.
    if (step < 1)
        throw InvalidValueError();
    m_largeChange = step;
    m_bar->setPageStep(step);
}

void ScrollBarControl::setSmallChange(std::int16_t step)
{
    if (step < 1)
        throw InvalidValueError();
    m_smallChange = step;
    m_bar->setSingleStep(step);
}

} // namespace qdv
