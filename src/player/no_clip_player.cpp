/*
 * Stands in for a player when there is no clip: transport, position and media information calls
 * end in one helper that throws PlayerError, while display settings are accepted and ignored. Only
 * the place is kept, in twips, and applied to the widget in pixels.
 */
#include "no_clip_player.h"

#include "twips.h"

namespace qdv {

namespace {
// Being [[noreturn]], it lets the methods with a result end without a return statement.
[[noreturn]] void noClip()
{
    throw PlayerError("no clip open");
}
} // namespace

NoClipPlayer::NoClipPlayer(QWidget *parent)
    : QWidget(parent)
{
    setGeometry(twips::rect(m_left, m_top, m_width, m_height));
}

void NoClipPlayer::play() { noClip(); }
void NoClipPlayer::pause() { noClip(); }
void NoClipPlayer::stop() { noClip(); }
void NoClipPlayer::open(const QString &) { noClip(); }
QString NoClipPlayer::mediaInfoString(int) { noClip(); }
double NoClipPlayer::currentPosition() { noClip(); }
void NoClipPlayer::setCurrentPosition(double) { noClip(); }
double NoClipPlayer::selectionEnd() { noClip(); }
// Size and unit are settings of the component, accepted without a clip.
void NoClipPlayer::setDisplaySize(int) {}
void NoClipPlayer::setDisplayMode(int) {}

void NoClipPlayer::setLeft(float twips)
{
    m_left = twips;
    move(twips::toPixels(m_left), twips::toPixels(m_top));
}

void NoClipPlayer::setTop(float twips)
{
    m_top = twips;
    move(twips::toPixels(m_left), twips::toPixels(m_top));
}

} // namespace qdv
