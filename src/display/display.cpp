#include "display.h"

#include "controller.h"
#include "conversions.h"
#include "errors.h"
#include "file_drop.h"
#include "program_icon.h"
#include "twips.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace qdv {

using convert::doubleToInt16;
using convert::truth;

DisplayWindow::DisplayWindow(const PlayerFactory &factory)
    : QWidget(nullptr)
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
    acceptFileDrops(this);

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
    return outer == twips::toPixels(m_writtenWidth) ? m_writtenWidth : float(twips::fromPixels(outer));
}

float DisplayWindow::Height() const
{
    const int outer = height() + frameExtra().height();
    return outer == twips::toPixels(m_writtenHeight) ? m_writtenHeight
                                                     : float(twips::fromPixels(outer));
}
float DisplayWindow::ScaleWidth() const { return twips::fromPixels(width()); }
float DisplayWindow::ScaleHeight() const { return twips::fromPixels(height()); }

void DisplayWindow::setWidth(float twipsValue)
{
    if (isMinimized() || isMaximized() || isFullScreen())
        throw InvalidValueError(); // such a window cannot be sized
    const int client = twips::toPixels(twipsValue) - frameExtra().width();
    if (client < 0)
        throw InvalidValueError();
    m_writtenWidth = twipsValue;
    resize(client, height());
    resizeIfChanged();
}

void DisplayWindow::setHeight(float twipsValue)
{
    if (isMinimized() || isMaximized() || isFullScreen())
        throw InvalidValueError();
    const int client = twips::toPixels(twipsValue) - frameExtra().height();
    if (client < 0)
        throw InvalidValueError();
    m_writtenHeight = twipsValue;
    resize(width(), client);
    resizeIfChanged();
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
        m_handledSize = size();
        Form_Resize();
    }
}

void DisplayWindow::closeEvent(QCloseEvent *event)
{
    // The close box destroys the window, its player and the open clip; the
    // file-name box no longer names a clip.
    Timer1.stop();
    windows::forget(this);
    if (windows::controllerExists()) {
        QLineEdit *name = windows::controller().ofilename;
        name->setText(QStringLiteral("no file"));
        name->setToolTip(QString());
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
        HScroll1.setMax(doubleToInt16(std::abs(double(p.width()) - Picture1.width())));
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
        VScroll1.setMax(doubleToInt16(double(p.height()) - Picture1.height()));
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
    } catch (const std::exception &) {
    }
}

void DisplayWindow::VScroll1_change()
{
    try {
        m_player->setTop(float(-VScroll1.value()));
    } catch (const std::exception &) {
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
