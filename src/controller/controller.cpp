// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "centring.h"
#include "errors.h"
#include "fonts.h"
#include "main_window.h"
#include "message_box.h"
#include "program_icon.h"
#include "repaint_pacer.h"
#include "show_to_front.h"
#include "single_instance.h"
#include "windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>

namespace qdv {

Controller::Controller()
    // A main window with a fixed dialog frame: close box only. Not a dialog of
    // its own program: those lack a task bar entry, and a controller minimized
    // by the window manager must stay reachable.
    : AbstractController(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
{
    registerFontSubstitutes();
    setAttribute(Qt::WA_DeleteOnClose);
    setMainWindow(this); // the About window and the message boxes are its own
    setWindowTitle(QStringLiteral("Q D V    [Controller]"));
    setWindowIcon(programIcon());
    // The layout's widths are made for a narrow Japanese UI font at 9 points.
    setFont(layoutFont(kMsPGothic, 9, false));
    buildLayout();
    connectHandlers();
    centreWhenFirstShown(*this);
    // Timed stepping writes its controls at every tick, down to 1 ms: the window
    // shows them once a screen refresh.
    new RepaintPacer(*this);
    // The status poll runs from the window's creation to its destruction.
    Timer2.start();
}

Controller::~Controller()
{
    Timer1.stop();
    Timer2.stop();
    windows::forget(this);
}

void Controller::connectHandlers()
{
    connect(aboutbutton, &QPushButton::clicked, this, [this] { aboutbutton_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(exit, &QPushButton::clicked, this, [this] { exit_Click(); });
    connect(showtop, &QPushButton::clicked, this, [this] { showtop_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    for (ImageControl *image : { Image3, Image5, Image4 }) {
        connect(image, &ImageControl::mouseDown, image, [image] { image->setBorderStyle(1); });
        connect(image, &ImageControl::mouseUp, image, [image] { image->setBorderStyle(0); });
    }
    connect(Image3, &ImageControl::click, this, [this] { Image3_Click(); });
    connect(Image5, &ImageControl::click, this, [this] { Image5_Click(); });
    // The user's stop: the slider and the position text follow the frame it left.
    connect(Image4, &ImageControl::click, this, [this] {
        Image4_Click();
        followPlayback();
    });
    connect(Image5, &ImageControl::dblClick, this, [this] { Image5_DblClick(); });
    connect(opendlg, &QPushButton::clicked, this, [this] { opendlg_Click(); });
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2_Timer(); });

    connect(selectionend, &QLineEdit::textChanged, this, [this] { selectionend_Change(); });
    connect(Slider1, &QSlider::valueChanged, this, [this] { Slider1_Change(); });
    connect(slidervalue, &QLineEdit::textChanged, this, [this] { slidervalue_Change(); });
    connect(changeapart, &QLineEdit::textChanged, this, [this] { changeapart_Change(); });
    connect(nextf, &QPushButton::clicked, this, [this] { nextf_Click(); });
    connect(backf, &QPushButton::clicked, this, [this] { backf_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Enter in the position box does what "←set" does.
    connect(slidervalue, &QLineEdit::returnPressed, this, [this] {
        if (Command2->isEnabled())
            Command2_Click();
    });
    // A drag reports its new value when the thumb is released.
    Slider1->setTracking(false);
    connect(Slider1, &QSlider::rangeChanged, Slider1,
        [this](int, int max) { Slider1->setTickInterval(std::max(1, max / 20)); });

    connect(timerplay, &QPushButton::clicked, this, [this] { timerplay_Click(); });
    connect(timerint, &QLineEdit::textChanged, this, [this] { timerint_Change(); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    nextf->installEventFilter(this);
    backf->installEventFilter(this);
    Slider1->installEventFilter(this);
    watchUserChanges();
    installFrameKeys();
    // While the thumb is dragged the picture follows it; the release still
    // reports the new value once, as before.
    connect(Slider1, &QSlider::sliderMoved, this, [this](int value) { Slider1_Scroll(value); });
}

// MouseDown and MouseUp of the step buttons run for any mouse button, before
// the button's own Click; a click on the slider runs Slider1_Click after the
// slider has taken its new value.
bool Controller::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && !qobject_cast<QLineEdit *>(QApplication::focusWidget())
        && frameKey(static_cast<QKeyEvent *>(event)))
        return true;
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool up = type == QEvent::MouseButtonRelease;
    if (watched == nextf && nextf->isEnabled()) {
        if (down)
            nextf_MouseDown();
        else if (up)
            nextf_MouseUp();
    } else if (watched == backf && backf->isEnabled()) {
        if (down)
            backf_MouseDown();
        else if (up)
            backf_MouseUp();
    } else if (watched == Slider1 && up && Slider1->isEnabled()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && Slider1->rect().contains(mouse->position().toPoint()))
            QMetaObject::invokeMethod(
                this, [this] { Slider1_Click(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

Player &Controller::player()
{
    return windows::wmp().MediaPlayer1();
}

void Controller::Form_Load()
{
    // Command-line arguments are ignored; a failure ends the handler silently.
    try {
        if (platform::anotherInstanceRunning())
            messageBox(QStringLiteral("already!"));
        AddTrayIcon();
    } catch (const std::exception &error) {
        endHandler(__func__, error);
    }
}

void Controller::AddTrayIcon()
{
    trayRecord.cbSize = 89;
    trayRecord.hWnd = this;
    trayRecord.uID = 1;
    trayRecord.uFlags = platform::NIF_MESSAGE | platform::NIF_ICON | platform::NIF_TIP;
    trayRecord.uCallbackMessage = 512;
    trayRecord.hIcon = windowIcon();
    const QByteArray tip = (QStringLiteral("Q D V") + QChar(0)).toLocal8Bit();
    for (qsizetype i = 0; i < tip.size(); ++i) {
        if (i >= qsizetype(trayRecord.szTip.size()))
            throw RuntimeError("subscript out of range");
        trayRecord.szTip[std::size_t(i)] = tip[i];
    }
    platform::Shell_NotifyIconA(platform::NIM_ADD, trayRecord);
}

void Controller::aboutbutton_Click()
{
    showToFront(windows::about());
}

void Controller::Command1_Click()
{
    showToFront(windows::wmpcontroller());
}

void Controller::exit_Click()
{
    try {
        player().stop();
        Label2->setText(QStringLiteral("stop"));
        windows::unloadWmp();
    } catch (const std::exception &) {
        // shut-down goes on with the About window
    }
    windows::unloadAbout();
    windows::unloadGaps();
    windows::unloadWmpcontroller();
    close();
    windows::endProgram();
}

void Controller::closeEvent(QCloseEvent *event)
{
    // Never refused: the other windows go first, then the tray icon.
    windows::unloadAbout();
    windows::unloadGaps();
    windows::unloadWmpcontroller();
    windows::unloadWmp();
    platform::Shell_NotifyIconA(platform::NIM_DELETE, trayRecord);
    Timer1.stop();
    Timer2.stop();
    windows::forget(this);
    event->accept();
}

} // namespace qdv
