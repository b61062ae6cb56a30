// SPDX-License-Identifier: GPL-3.0-or-later
#include "about_window.h"

#include "elided_label.h"
#include "errors.h"
#include "fonts.h"
#include "main_window.h"
#include "maker_url.h"
#include "message_box.h"
#include "program_icon.h"
#include "registry.h"
#include "shell.h"
#include "twips.h"
#include "user_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qdv {

namespace {

    // Shared by the window background, the labels and the user-name box, so a colour changed here
    // changes wherever it is used.
    const QColor kDarkBlue(0, 0, 128);
    const QColor kYellow(255, 255, 0);
    const QColor kCyan(0, 255, 255);
    const QColor kLightBlue(192, 192, 255);

    // Sets both text roles because labels draw with WindowText and line edits with Text; likewise
    // Window and Base for the background. A null background leaves those two roles as they were.
    void colour(QWidget *w, const QColor &text, const QColor *background = nullptr)
    {
        QPalette pal = w->palette();
        // Each colour group is set, so the colours stay put when the window loses focus or a
        // widget is disabled.
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            pal.setColor(group, QPalette::WindowText, text);
            pal.setColor(group, QPalette::Text, text);
            if (background) {
                pal.setColor(group, QPalette::Base, *background);
                pal.setColor(group, QPalette::Window, *background);
            }
        }
        w->setPalette(pal);
    }

    // Label is the widget class to build and needs a (text, parent) constructor. The parent owns
    // the result. Position and size are in twips, relative to the parent.
    template<typename Label = QLabel>
    Label *label(QWidget *parent, const QString &text, const QColor &fg, double l, double t,
        double w, double h)
    {
        auto *lbl = new Label(text, parent);
        lbl->setAlignment(Qt::AlignCenter);
        lbl->setAttribute(Qt::WA_TranslucentBackground); // transparent background
        colour(lbl, fg);
        lbl->setGeometry(twips::rect(l, t, w, h));
        return lbl;
    }

    const QString kSysInfoError = QStringLiteral("error : can't use sysinfo now.");

} // namespace

// Builds the child widgets in code; each has this window as parent, which deletes them with
// itself.
AboutWindow::AboutWindow()
    : SingleWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint,
        QStringLiteral("Q D Z [Information]"), 4905, 1215)
{
    setWindowIcon(programIcon());
    ownByMainWindow(*this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDarkBlue);
    setPalette(pal);
    setAutoFillBackground(true);
    // Without tracking, Qt reports moves only while a button is held, and the link could not lose
    // its bold font on plain hovering.
    setMouseTracking(true);

    txtUserName = new QLineEdit(QStringLiteral("name"), this);
    txtUserName->setGeometry(twips::rect(840, 960, 3135, 270));
    txtUserName->setFrame(false);
    txtUserName->setAlignment(Qt::AlignCenter);
    // Read-only rather than disabled, so the name can still be selected and copied.
    txtUserName->setReadOnly(true);
    txtUserName->setFont(layoutFont(kMsPGothic, 9.75, false));
    colour(txtUserName, kYellow, &kDarkBlue);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setGeometry(twips::rect(4080, 120, 780, 705));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("sys"), this);
    cmdSysInfo->setGeometry(twips::rect(4100, 869, 765, 290));

    // An installed README's address is often wider than the link's place: the
    // label draws its middle left out and opens the whole address.
    url = label<ElidedLabel>(
        this, makerUrl(QCoreApplication::applicationDirPath()), kCyan, 360, 600, 3375, 255);
    url->setFont(layoutFont(kMsPGothic, 9.75, false));
    url->setCursor(Qt::PointingHandCursor);
    url->setToolTip(QStringLiteral(QDV_MAKER_SITE));
    url->setMouseTracking(true);
    // The link's mouse events arrive in eventFilter(), which turns them into url_MouseMove() and
    // url_Click().
    url->installEventFilter(this);

    lbltitlek = label(this, QStringLiteral("V"), kLightBlue, 1560, 120, 525, 360);
    lbltitlek->setFont(layoutFont(kMsPGothic, 18, true));
    luser = label(this, QStringLiteral("USER :"), kYellow, 120, 960, 645, 210);
    luser->setBuddy(txtUserName); // a screen reader names the box by its label
    Image1 = new QLabel(this);
    // At 96 dpi a pixel is 15 twips, so the 480-twip square below holds this 32-pixel picture
    // exactly.
    Image1->setPixmap(programIcon().pixmap(32, 32));
    Image1->setGeometry(twips::rect(120, 120, 480, 480));
    lblDescription = label(this, QStringLiteral(QDV_DESCRIPTION), kYellow, 2160, 360, 1965, 330);
    lblTitle = label(this, QStringLiteral("Q D"), kYellow, 840, 120, 765, 360);
    lblTitle->setFont(layoutFont(kMsPGothic, 18, true));
    lblVersion
        = label(this, QStringLiteral("v" QDV_VERSION "  " QDV_DATE), kYellow, 2280, 120, 1845, 225);

    // Stated outright because Qt's default order follows creation, which would put the name box
    // before the buttons.
    setTabOrder(cmdOK, cmdSysInfo);
    setTabOrder(cmdSysInfo, txtUserName);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
    // Runs last because it writes into txtUserName, which must exist by then.
    Form_Load();
}

// Replaces the box's initial text with the user's name; a failure shows a placeholder and does not
// stop the window from opening.
void AboutWindow::Form_Load()
{
    try {
        QByteArray buffer(255, ' ');
        // Passed in as the buffer's size and read back as the length of the name.
        std::uint32_t count = 255;
        platform::GetUserNameA(buffer, count);
        // A zero count has no terminating NUL to take off, so it is handled apart. Otherwise a
        // count of 5 for "anna" keeps 4 bytes.
        if (count == 0) {
            txtUserName->setText(QString());
        } else {
            // The count includes the terminating NUL, which the box does not show.
            txtUserName->setText(QString::fromLocal8Bit(buffer.left(qsizetype(count) - 1)));
        }
    } catch (const std::exception &) {
        txtUserName->setText(QStringLiteral("???"));
    }
}

void AboutWindow::cmdOK_Click()
{
    close();
}

void AboutWindow::cmdSysInfo_Click()
{
    StartSysInfo();
}

// Tries two registry entries in turn: one naming the program itself, then one naming its folder.
// The second is read only if the first lookup returns false; an exception from the first goes
// straight to the error message.
void AboutWindow::StartSysInfo()
{
    try {
        QString path;
        if (GetKeyValue(platform::HKEY_LOCAL_MACHINE,
                QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"),
                path)) {
            // Taken as the tool's path as it stands; a failed start is reported below.
            if (!platform::startProgram(path))
                throw RuntimeError("file not found");
            return;
        }
        QString folder;
        if (GetKeyValue(platform::HKEY_LOCAL_MACHINE,
                QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                QStringLiteral("MSINFO"), folder)) {
            const QString tool = folder + QDir::separator() + QStringLiteral("MSINFO32.EXE");
            // A missing file falls through to the message after this block, while a failed start
            // reaches the same text through the catch.
            if (platform::fileExists(tool)) {
                if (!platform::startProgram(tool))
                    throw RuntimeError("file not found");
                return;
            }
        }
        messageBox(kSysInfoError);
    } catch (const std::exception &) {
        messageBox(kSysInfoError);
    }
}

// Reads one value as text into KeyVal. Returns false with KeyVal cleared if the key or value
// cannot be read, and throws if the reported size is unusable. A type other than REG_SZ or
// REG_DWORD returns true and leaves KeyVal untouched.
bool AboutWindow::GetKeyValue(
    std::int32_t KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    platform::Registry &reg = platform::registry();
    std::int32_t key = 0;
    std::uint32_t type = 0;
    QByteArray buffer(1024, '\0');
    std::uint32_t size = 1024;
    if (reg.RegOpenKeyExA(KeyRoot, KeyName, 0, 0x2003F, key) != platform::ERROR_SUCCESS
        || reg.RegQueryValueExA(key, SubKeyRef, type, buffer, size) != platform::ERROR_SUCCESS) {
        KeyVal.clear();
        reg.RegCloseKey(key);
        return false;
    }
    // The last byte is read at size - 1 below, so the size must lie within 1 to 1024. The key is
    // closed by hand before the throw, as nothing else here would release it.
    if (size == 0 || size > 1024) {
        reg.RegCloseKey(key);
        throw RuntimeError("invalid procedure call"); // no data byte to look at
    }
    // A string stored with its terminating NUL loses it; one without stays whole.
    const QByteArray kept = buffer.left(buffer[qsizetype(size) - 1] == '\0' ? size - 1 : size);
    if (type == platform::REG_SZ) {
        KeyVal = QString::fromLocal8Bit(kept);
    } else if (type == platform::REG_DWORD) {
        // The bytes are stored lowest first, so the loop runs backwards: CD AB 34 12 becomes
        // "&h1234ABCD". Only the digits are upper-cased, not the prefix.
        QString hex = QStringLiteral("&h");
        for (qsizetype i = kept.size() - 1; i >= 0; --i)
            hex += QStringLiteral("%1").arg(quint8(kept[i]), 2, 16, QLatin1Char('0')).toUpper();
        KeyVal = hex;
    }
    reg.RegCloseKey(key);
    return true;
}

void AboutWindow::url_Click()
{
    platform::ShellExecuteOpen(url->text());
}

// The bold font stays until Form_MouseMove() takes it off.
void AboutWindow::url_MouseMove()
{
    QFont f = url->font();
    f.setBold(true);
    url->setFont(f);
}

void AboutWindow::Form_MouseMove()
{
    QFont f = url->font();
    f.setBold(false);
    url->setFont(f);
}

bool AboutWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == url) {
        if (event->type() == QEvent::MouseMove)
            url_MouseMove();
        else if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            url_Click();
    }
    // The event is passed on after handling, so the label still gets it.
    return SingleWindow::eventFilter(watched, event);
}

// Only a move over the window's own background resets the link.
void AboutWindow::mouseMoveEvent(QMouseEvent *event)
{
    // Moves that a child ignores travel up to the window as well; without this test, hovering over
    // the link could undo the bold just set.
    if (!childAt(event->position().toPoint()))
        Form_MouseMove();
    SingleWindow::mouseMoveEvent(event);
}

void AboutWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through the button, so Escape and OK close the window by one path.
        cmdOK->click();
        return;
    }
    SingleWindow::keyPressEvent(event);
}

} // namespace qdv
