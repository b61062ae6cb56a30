// SPDX-License-Identifier: GPL-3.0-or-later
#include "player_controls.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

namespace qdv {

PlayerControls::PlayerControls(QWidget *parent)
    : QWidget(parent)
    , m_playPause(new QToolButton(this))
    , m_seek(new QSlider(Qt::Horizontal, this))
    , m_position(new QLabel(this))
    , m_details(new QLabel(this))
{
    setObjectName("playerControls");
    // The application's own colours, whatever background the host window paints.
    QPalette palette = QGuiApplication::palette();
    // With each bit of the mask set, all colours count as set explicitly, so none is inherited
    // from the parent's palette.
    palette.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(palette);
    setAutoFillBackground(true);
    m_playPause->setObjectName("playPause");
    m_playPause->setAutoRaise(true);
    // Neither the button nor the seek bar takes the keyboard focus, so a click on them does not
    // draw the keys away from the widget that has it.
    m_playPause->setFocusPolicy(Qt::NoFocus);
    m_seek->setObjectName("seekBar");
    m_seek->setRange(0, 0);
    m_seek->setFocusPolicy(Qt::NoFocus);
    m_position->setObjectName("positionText");
    // Room for seven digits keeps the seek bar from changing its width as the number grows; the
    // details label below reserves its usual longest text for the same reason.
    m_position->setMinimumWidth(fontMetrics().horizontalAdvance("0000000"));
    m_position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_details->setObjectName("frameDetails");
    // Where a user looking at the frame's description finds the keys that move it.
    const QString keys
        = QStringLiteral("time, picture type, gap or repeat\n"
                         "Keys: Right / Left a step, Shift+Right / Shift+Left ten steps,\n"
                         ". / , one frame, Space play / pause, Home / End first / last frame");
    m_details->setToolTip(keys);
    m_position->setToolTip(keys);
    m_details->setMinimumWidth(fontMetrics().horizontalAdvance("00:00:00.000  key  repeat"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 4, 1);
    layout->setSpacing(4);
    layout->addWidget(m_playPause);
    layout->addWidget(m_seek, 1);
    layout->addWidget(m_position);
    layout->addWidget(m_details);
    // Sets the first icon: m_playing is false already, but m_iconSet lets this first call through.
    setPlaying(false);

    connect(m_playPause, &QToolButton::clicked, this, &PlayerControls::playPauseClicked);
    // Only the user's own moves seek; positions written from playback do not come back.
    connect(m_seek, &QSlider::sliderMoved, this, &PlayerControls::userMovedSlider);
    // Page and single steps arrive here, drags through sliderMoved. SliderMove is left out because
    // a drag raises it as well and would ask for the same frame twice.
    connect(m_seek, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            userMovedSlider();
    });
}

int PlayerControls::barHeight() const
{
    // The layout leaves hidden children out of the hint, so the height follows the parts now
    // shown.
    return sizeHint().height();
}

void PlayerControls::setButtonShown(bool shown)
{
    m_buttonShown = shown;
    updateVisibility();
}

void PlayerControls::setPositionShown(bool shown)
{
    m_positionShown = shown;
    updateVisibility();
}

void PlayerControls::updateVisibility()
{
    m_playPause->setVisible(m_buttonShown);
    m_seek->setVisible(m_positionShown);
    m_position->setVisible(m_positionShown);
    m_details->setVisible(m_positionShown);
    // The bar itself goes only when both flags are off; one flag alone hides just its own parts.
    setVisible(anyShown());
}

void PlayerControls::setPlaying(bool playing)
{
    if (m_iconSet && playing == m_playing)
        return; // a new icon costs a style lookup; position writes call this every time
    m_iconSet = true;
    m_playing = playing;
    m_playPause->setIcon(
        style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playPause->setToolTip(playing ? "pause" : "play");
}

void PlayerControls::setFrameCount(int frames)
{
    // Frames count from 0: 250 frames give the range 0 to 249 and a page step of 25. No frames
    // give 0 to 0, and fewer than 20 a page step of 1.
    m_seek->setRange(0, std::max(0, frames - 1));
    m_seek->setPageStep(std::max(1, frames / 10));
}

void PlayerControls::setPosition(int frame, const QString &text)
{
    // Only the thumb is left alone while the user holds it; the text below is still updated.
    if (!m_seek->isSliderDown() && m_seek->value() != frame) {
        const QSignalBlocker blocker(m_seek);
        m_seek->setValue(frame);
    }
    if (m_position->text() != text)
        m_position->setText(text);
}

void PlayerControls::setDetails(const QString &text)
{
    if (m_details->text() != text)
        m_details->setText(text);
}

QString PlayerControls::details() const
{
    return m_details->text();
}

void PlayerControls::userMovedSlider()
{
    // sliderPosition(), not value(): actionTriggered is emitted before the slider takes over its
    // new value, so value() would still give the old frame.
    emit seekRequested(m_seek->sliderPosition());
}

} // namespace qdv
