// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"

#include "conversions.h"
#include "errors.h"
#include "program_icon.h"
#include "twips.h"

#include "centring.h"
#include "display_placement.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace qdv {

namespace {
    // How long the window manager may take to frame the windows after the first
    // showing, and how often to look.
    constexpr int kFrameWaitMs = 1000;
    constexpr int kFrameLookMs = 20;
    // A frame that is not known yet (the window manager has not framed the window)
    // is taken as this, a little larger than common title bars and borders: a
    // window placed beside it may leave a gap, never overlap it.
    constexpr QMargins kFrameGuess(2, 30, 2, 6);
} // namespace

using convert::doubleToInt16;
using convert::truth;

DisplayWindow::DisplayWindow(const PlayerFactory &factory)
    : AbstractDisplayWindow(nullptr)
    , Picture1(new QWidget(this), 0, 0, 4455, 3855)
    , VScroll1(new QScrollBar(Qt::Vertical, this), 4440, 120, 300, 4095)
    , HScroll1(new QScrollBar(Qt::Horizontal, this), 0, 3840, 4695, 300)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Q D V    [Display]"));
    setWindowIcon(programIcon());
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setGeometry(twips::rect(60, 345, 5580, 4080));

    Picture1.widget()->setPalette(black);
    Picture1.widget()->setAutoFillBackground(true);
    // The bars lie above the picture box where they overlap it.
    VScroll1.widget()->raise();
    HScroll1.widget()->raise();
    // Only finished moves count: arrow and trough clicks, keys, the release of a drag.
    VScroll1.bar()->setTracking(false);
    HScroll1.bar()->setTracking(false);
    connect(VScroll1.bar(), &QScrollBar::valueChanged, this, [this] { VScroll1_change(); });
    connect(HScroll1.bar(), &QScrollBar::valueChanged, this, [this] { HScroll1_change(); });

    m_player = factory(Picture1.widget());
    m_player->endOfStream = [this](int result) { MediaPlayer1_EndOfStream(result); };
    m_player->newStream = [this] { MediaPlayer1_NewStream(); };
    m_player->fileChanged = [this] { MediaPlayer1_FileChanged(); };
    installInput();

    Timer2.setInterval(100);
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1.start();
    // The first showing runs Form_Resize; the size set above needs no run of its own.
    m_handledSize = size();
}

DisplayWindow::~DisplayWindow()
{
    Timer1.stop();
    // The player goes before the picture box that holds its widget.
    m_player.reset();
}

QSize DisplayWindow::frameExtra() const
{
    return frameGeometry().size() - size();
}

// The outer size reads back as written while the window still has the pixel
// size that the write gave it; after a resize by other means it is measured.
float DisplayWindow::Width() const
{
    const int outer = width() + frameExtra().width();
    return outer == twips::toPixels(m_writtenWidth) ? m_writtenWidth
                                                    : float(twips::fromPixels(outer));
}

float DisplayWindow::Height() const
{
    const int outer = height() + frameExtra().height();
    return outer == twips::toPixels(m_writtenHeight) ? m_writtenHeight
                                                     : float(twips::fromPixels(outer));
}
float DisplayWindow::ScaleWidth() const
{
    return twips::fromPixels(width());
}
float DisplayWindow::ScaleHeight() const
{
    return twips::fromPixels(height());
}

// The controller's "set display style": the outer size the player's, the
// bars and the title bar's twips added.
void DisplayWindow::fitToPlayer()
{
    setWidth(float(m_player->width() + HScroll1.height()));
    setHeight(float(m_player->height() + VScroll1.width() + 398));
}

// The outer size written is a wish: the window takes it as far as its room
// allows (the available area of the screen beside the controller) and shows
// the rest of the player through its scroll bars.
void DisplayWindow::setWidth(float twipsValue)
{
    if (isMinimized() || isMaximized() || isFullScreen())
        throw InvalidValueError(); // such a window cannot be sized
    if (twips::toPixels(twipsValue) - frameExtra().width() < 0)
        throw InvalidValueError();
    if (twipsValue != m_writtenWidth)
        m_room = QRect(); // a new size is wanted: the room is looked for again
    m_writtenWidth = twipsValue;
    const int client = std::max(
        0, std::min(twips::toPixels(twipsValue), room().width()) - frameAllowance().width());
    resize(client, height());
    keepInRoom();
    resizeIfChanged();
}

void DisplayWindow::setHeight(float twipsValue)
{
    if (isMinimized() || isMaximized() || isFullScreen())
        throw InvalidValueError();
    if (twips::toPixels(twipsValue) - frameExtra().height() < 0)
        throw InvalidValueError();
    if (twipsValue != m_writtenHeight)
        m_room = QRect();
    m_writtenHeight = twipsValue;
    const int client = std::max(
        0, std::min(twips::toPixels(twipsValue), room().height()) - frameAllowance().height());
    resize(width(), client);
    keepInRoom();
    resizeIfChanged();
}

QRect DisplayWindow::availableArea() const
{
    const QScreen *s = screen();
    return s ? s->availableGeometry() : QRect();
}

// The controller's frame while it is on screen, else an empty rectangle.
QRect DisplayWindow::controllerFrame() const
{
    if (!windows::controllerExists())
        return {};
    const QWidget &c = windows::controller();
    if (!c.isVisible() || c.isMinimized())
        return {};
    const QRect frame = c.frameGeometry();
    return frame != c.geometry() ? frame : c.geometry().marginsAdded(kFrameGuess);
}

// The frame round the client area; before the window manager has framed this
// window, the controller's frame stands for it.
QSize DisplayWindow::frameAllowance() const
{
    const QSize own = frameExtra();
    if (own.width() > 0 || own.height() > 0 || !windows::controllerExists())
        return own;
    const QWidget &c = windows::controller();
    if (!c.isVisible())
        return own;
    const QSize controllers = c.frameGeometry().size() - c.size();
    return controllers.isNull() ? c.geometry().marginsAdded(kFrameGuess).size() - c.size()
                                : controllers;
}

// The outer size last written, in pixels; the window's own where none was.
QSize DisplayWindow::wantedFrame() const
{
    const QSize now = size() + frameAllowance();
    return { m_writtenWidth >= 0 ? twips::toPixels(m_writtenWidth) : now.width(),
        m_writtenHeight >= 0 ? twips::toPixels(m_writtenHeight) : now.height() };
}

QRect DisplayWindow::room()
{
    if (!m_room.isValid()) {
        m_room = placement::roomBeside(availableArea(), controllerFrame(), wantedFrame());
        m_roomChanged = true;
    }
    return m_room;
}

// After a new room was found, the frame is moved into it (no further than needed).
void DisplayWindow::keepInRoom()
{
    // Before its first place beside the controller the window keeps its own.
    if (!m_roomChanged || m_room.isEmpty() || !m_placed)
        return;
    m_roomChanged = false;
    const QRect frame = frameGeometry();
    const QPoint to = placement::placeIn(m_room, size() + frameAllowance(), frame.topLeft());
    if (to != frame.topLeft())
        moveFrameTo(to);
}

// A window manager frames a window only once it is mapped: the first place is
// chosen once this window and the controller have their frames (or after a
// second, without a window manager that frames them).
void DisplayWindow::placeWhenFramed()
{
    auto *timer = new QTimer(this);
    timer->setInterval(kFrameLookMs);
    connect(timer, &QTimer::timeout, this,
        [this, timer, tries = kFrameWaitMs / kFrameLookMs]() mutable {
            --tries;
            if (!m_framedPlaceChecked) {
                // Placed before the frames were known: placed again if the real frames
                // leave the screen or meet.
                const bool framed = !frameExtra().isNull()
                    && (!windows::controllerExists() || !windows::controller().isVisible()
                        || windows::controller().frameGeometry()
                            != windows::controller().geometry());
                if (framed || tries <= 0) {
                    m_framedPlaceChecked = true;
                    const QRect frame = frameGeometry();
                    if (!availableArea().contains(frame) || frame.intersects(controllerFrame()))
                        placeBesideController(true);
                }
            } else if (geometry().topLeft() != m_placedAt + frameOffset()) {
                moveFrameTo(
                    m_placedAt); // a window manager busy with the first map placed it on its own
            }
            if (tries <= 0) {
                timer->stop();
                timer->deleteLater();
            }
        });
    timer->start();
}

// The first showing: beside the controller where there is room; where there is
// none, the controller moves to the corner of the available area first, so
// that the two lie side by side or one above the other and neither hides the other.
void DisplayWindow::placeBesideController(bool mapped)
{
    const QRect available = availableArea();
    QRect controller = controllerFrame();
    if (available.isEmpty())
        return;
    const QSize wanted = wantedFrame();
    if (!controller.isEmpty() && !placement::fitsBeside(available, controller, wanted)) {
        QWidget &c = windows::controller();
        stopCentring(c);
        const QPoint offset = c.frameGeometry() != c.geometry()
            ? c.geometry().topLeft() - c.frameGeometry().topLeft()
            : QPoint(kFrameGuess.left(), kFrameGuess.top());
        c.setGeometry(QRect(available.topLeft() + offset, c.size()));
        controller.moveTopLeft(available.topLeft());
    }
    m_room = placement::roomBeside(available, controller, wanted);
    m_roomChanged = false;
    const QSize frame = wanted.boundedTo(m_room.size());
    resize((frame - frameAllowance()).expandedTo(QSize(0, 0)));
    resizeIfChanged();
    m_placed = true;
    m_placedAt = placement::placeIn(
        m_room, frame, controller.isEmpty() ? frameGeometry().topLeft() : controller.topLeft());
    if (!mapped) {
        moveFrameTo(m_placedAt); // taken by the window manager when it maps the window
        return;
    }
    if (frameGeometry().topLeft() == m_placedAt)
        return;
    // A window manager that is still placing a window it has just mapped may
    // ignore a move; mapped anew, it takes the window where it asks to be.
    const bool active = isActiveWindow();
    hide();
    moveFrameTo(m_placedAt);
    show();
    if (active)
        activateWindow();
}

// From the frame's top-left corner to the client area's.
QPoint DisplayWindow::frameOffset() const
{
    const QSize extra = frameExtra();
    const QPoint offset = geometry().topLeft() - frameGeometry().topLeft();
    return extra.isNull() ? QPoint(kFrameGuess.left(), kFrameGuess.top()) : offset;
}

// Places the frame by the client area's geometry, as the window manager
// takes it whether or not it has framed the window yet.
void DisplayWindow::moveFrameTo(QPoint frameTopLeft)
{
    setGeometry(QRect(frameTopLeft + frameOffset(), size()));
}

// Runs Form_Resize once for each new size, whether it came from code or from the
// window system; a resize event that Qt delivers inside resize() counts as the one.
void DisplayWindow::resizeIfChanged()
{
    if (size() == m_handledSize)
        return;
    m_handledSize = size();
    Form_Resize();
}

void DisplayWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeIfChanged();
}

void DisplayWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        placeBesideController(false);
        m_handledSize = size();
        Form_Resize();
        placeWhenFramed();
    }
}

void DisplayWindow::closeEvent(QCloseEvent *event)
{
    // The close box destroys the window, its player and the open clip; the
    // file-name box no longer names a clip.
    Timer1.stop();
    windows::forget(this);
    if (windows::controllerExists()) {
        AbstractController &c = windows::controller();
        c.setFileName(QStringLiteral("no file"));
        c.setFileNameTip(QString());
    }
    event->accept();
}

void DisplayWindow::Form_Resize()
{
    try {
        Player &p = *m_player;
        p.setLeft(float((Width() - p.width()) / 2.0));
        p.setTop(float((Height() - p.height()) / 2.0));
        recalcdisplay();
    } catch (const std::exception &) {
        // ends quietly at the failing step
    }
}

void DisplayWindow::recalcdisplay()
{
    try {
        for (int pass = 0; pass < 2; ++pass)
            onePass();
    } catch (const std::exception &) {
        // ends quietly; what was set stays, the next resize or clip recomputes
    }
}

namespace {
    // A bar's range is a 16-bit number: a player more than 32767 twips (about 2200
    // pixels) larger than the picture box, as a 4K picture at its own size on most
    // screens is, gets the largest range a bar holds, and the layout goes on to
    // the picture box's width and the other bar.
    std::int16_t barRange(double twipsBeyond)
    {
        constexpr double lowest = std::numeric_limits<std::int16_t>::min();
        constexpr double highest = std::numeric_limits<std::int16_t>::max();
        return doubleToInt16(
            std::isnan(twipsBeyond) ? twipsBeyond : std::clamp(twipsBeyond, lowest, highest));
    }
} // namespace

void DisplayWindow::onePass()
{
    Player &p = *m_player;

    const float needH = float(p.width() - truth(VScroll1.visible()) * VScroll1.width());
    if (needH > ScaleWidth()) {
        HScroll1.setVisible(true);
        HScroll1.setLeft(0);
        HScroll1.setTop(ScaleHeight() - HScroll1.height());
        HScroll1.setWidth(ScaleWidth() + truth(VScroll1.visible()) * VScroll1.width());
        Picture1.setHeight(std::abs(ScaleHeight() - HScroll1.height()));
        HScroll1.setMax(barRange(std::abs(double(p.width()) - Picture1.width())));
        HScroll1.setLargeChange(doubleToInt16(HScroll1.max() / 5.0 + 1));
        HScroll1.setSmallChange(doubleToInt16(HScroll1.max() / 20.0 + 1));
    } else {
        HScroll1.setVisible(false);
        Picture1.setHeight(ScaleHeight());
        p.setLeft(0);
    }

    const float needV = float(p.height() - truth(HScroll1.visible()) * HScroll1.height());
    if (needV > ScaleHeight()) {
        VScroll1.setVisible(true);
        VScroll1.setLeft(ScaleWidth() - VScroll1.width());
        VScroll1.setTop(0);
        VScroll1.setHeight(std::abs(ScaleHeight() + truth(HScroll1.visible()) * HScroll1.height()));
        Picture1.setWidth(ScaleWidth() - VScroll1.width());
        VScroll1.setMax(barRange(double(p.height()) - Picture1.height()));
        VScroll1.setLargeChange(doubleToInt16(VScroll1.max() / 5.0 + 1));
        VScroll1.setSmallChange(doubleToInt16(VScroll1.max() / 20.0 + 1));
    } else {
        VScroll1.setVisible(false);
        Picture1.setWidth(ScaleWidth());
        p.setTop(0);
    }
}

void DisplayWindow::Timer1_Timer()
{
    try {
        Player &p = *m_player;
        p.setLeft(float((Width() - p.width()) / 2.0 - 50));
        p.setTop(float((Height() - p.height()) / 2.0 - 200));
    } catch (const std::exception &) {
        // a failing player ends the tick; the next one tries again
    }
}

void DisplayWindow::HScroll1_change()
{
    try {
        m_player->setLeft(float(-HScroll1.value()));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void DisplayWindow::VScroll1_change()
{
    try {
        m_player->setTop(float(-VScroll1.value()));
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void DisplayWindow::setPicture1BackColor(std::int32_t color)
{
    const auto c = std::uint32_t(color);
    QPalette pal = Picture1.widget()->palette();
    pal.setColor(QPalette::Window, QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
    Picture1.widget()->setPalette(pal);
}

} // namespace qdv
