// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QScrollBar>
#include <QWidget>
#include <cstdint>

namespace qdv {

// A child control whose place and size are kept in twips, as single-precision
// numbers, exactly as written; the widget follows in whole pixels. A negative
// size is refused like a control refuses an invalid value.
class TwipsControl
{
public:
    TwipsControl(QWidget *widget, float left, float top, float width, float height);

    QWidget *widget() const { return m_widget; }
    float left() const { return m_left; }
    float top() const { return m_top; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    bool visible() const { return m_visible; }

    void setLeft(float twips);
    void setTop(float twips);
    void setWidth(float twips);
    void setHeight(float twips);
    void setVisible(bool visible);

private:
    void apply();

    QWidget *m_widget;
    float m_left, m_top, m_width, m_height;
    bool m_visible = true;
};

// A scroll bar with its range and steps as 16-bit numbers. Its minimum is 0;
// steps below 1 are refused.
class ScrollBarControl : public TwipsControl
{
public:
    ScrollBarControl(QScrollBar *bar, float left, float top, float width, float height);

    QScrollBar *bar() const { return m_bar; }
    std::int16_t max() const { return m_max; }
    std::int16_t largeChange() const { return m_largeChange; }
    std::int16_t smallChange() const { return m_smallChange; }
    int value() const { return m_bar->value(); }

    void setMax(std::int16_t max);
    void setLargeChange(std::int16_t step);
    void setSmallChange(std::int16_t step);

private:
    QScrollBar *m_bar;
    std::int16_t m_max = 32767, m_largeChange = 1, m_smallChange = 1;
};

} // namespace qdv
