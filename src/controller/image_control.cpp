// SPDX-License-Identifier: GPL-3.0-or-later
#include "image_control.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace qdv {

namespace {

    // The keys that press a focused picture, as they press a button.
    bool isPressKey(const QKeyEvent *event)
    {
        // The modifier test is the condition of the whole expression. Enter on the keypad arrives
        // with KeypadModifier, so that one is let through; Shift+Space is not a press.
        return event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier
            ? event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
                || event->key() == Qt::Key_Enter
            : false;
    }

    // What a screen reader reads of a picture: a button, with a press action.
    class ImageControlAccessible : public QAccessibleWidget
    {
    public:
        explicit ImageControlAccessible(ImageControl *image)
            : QAccessibleWidget(image, QAccessible::Button)
        {
        }

        QString text(QAccessible::Text t) const override
        {
            // An accessible name set on the widget wins; the tool tip stands in only when there is
            // none.
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                return widget()->toolTip();
            return QAccessibleWidget::text(t);
        }

        QStringList actionNames() const override
        {
            return QStringList { pressAction() } + QAccessibleWidget::actionNames();
        }

        void doAction(const QString &action) override
        {
            if (action != pressAction()) {
                QAccessibleWidget::doAction(action);
                return;
            }
            // A disabled picture ignores the action, as it would a click.
            if (widget()->isEnabled())
                static_cast<ImageControl *>(widget())->press();
        }
    };

    // Qt asks each installed factory in turn; null passes the object on to the others. The class
    // name includes the namespace, so it is taken from the meta-object instead of being written
    // out.
    QAccessibleInterface *imageControlAccessible(const QString &className, QObject *object)
    {
        if (className == QLatin1String(ImageControl::staticMetaObject.className()))
            return new ImageControlAccessible(static_cast<ImageControl *>(object));
        return nullptr;
    }

} // namespace

ImageControl::ImageControl(QWidget *parent)
    : QLabel(parent)
{
    // A static local is initialised once, so the first picture installs the factory and later ones
    // do not add it again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(imageControlAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setScaledContents(true);
    setFrameShape(QFrame::NoFrame);
    // Tab reaches it; a mouse click does not take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ImageControl::press()
{
    emit mouseDown();
    emit mouseUp();
    emit click();
}

bool ImageControl::event(QEvent *event)
{
    // A focused picture takes its press keys before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && isPressKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt send the key on as an ordinary key press, which reaches
        // keyPressEvent, instead of running a shortcut.
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void ImageControl::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        // QLabel leaves keys it does not use unaccepted, so they go on to the parent.
        QLabel::keyPressEvent(event);
        return;
    }
    // Pressed on the key's press, clicked on its release, as a button is.
    if (!event->isAutoRepeat())
        emit mouseDown();
    // Repeats are accepted too, though they emit nothing, so a held key does not leak to the
    // parent.
    event->accept();
}

void ImageControl::keyReleaseEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QLabel::keyReleaseEvent(event);
        return;
    }
    // A held key may send repeated releases; only the real one counts, so one long press gives one
    // click.
    if (!event->isAutoRepeat()) {
        emit mouseUp();
        emit click();
    }
    event->accept();
}

void ImageControl::paintEvent(QPaintEvent *event)
{
    // The picture goes first, or it would cover the focus frame.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The focus, drawn inside the picture: the layout stays as it is.
    QPainter p(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Two pixels in, which clears the one-pixel border of style 1.
    option.rect = rect().adjusted(2, 2, -2, -2);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
}

// Any value but 1 shows no border, yet borderStyle() still returns the value as given.
void ImageControl::setBorderStyle(int style)
{
    m_borderStyle = style;
    setFrameShape(style == 1 ? QFrame::Box : QFrame::NoFrame);
    setLineWidth(1);
}

void ImageControl::mousePressEvent(QMouseEvent *event)
{
    m_afterDoubleClick = false;
    emit mouseDown();
    event->accept();
}

// A double click arrives as press, release, double click, release. The signals are then mouseDown,
// mouseUp, click, mouseDown, dblClick, mouseUp: the flag keeps the last release from clicking
// again. Other buttons give mouseDown and mouseUp but no click, and so does a left release outside
// the picture.
void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp();
    const bool inside = rect().contains(event->position().toPoint());
    if (inside && event->button() == Qt::LeftButton && !m_afterDoubleClick)
        emit click();
    m_afterDoubleClick = false;
    event->accept();
}

void ImageControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_afterDoubleClick = true;
    emit mouseDown();
    if (event->button() == Qt::LeftButton)
        emit dblClick();
    event->accept();
}

QPixmap transportPicture(TransportSymbol symbol)
{
    // An odd width lets the 11-pixel square sit exactly in the middle: with 27 the centre is 13
    // and the square covers 8 to 18, leaving 8 on each side. The pause bars cover 9 to 11 and 16
    // to 18 of 28, leaving 9.
    const int width = symbol == TransportSymbol::Stop ? 27 : 28;
    const int height = 17;
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    // A one-pixel pen draws one pixel beyond the given width and height, hence the minus 1.
    p.drawRect(0, 0, width - 1, height - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 255));
    const int cx = width / 2, cy = height / 2;
    switch (symbol) {
    case TransportSymbol::Play: {
        // With the centre at 14, 8 the corners are (10, 3), (19, 8) and (10, 13).
        const QPoint triangle[]
            = { QPoint(cx - 4, cy - 5), QPoint(cx + 5, cy), QPoint(cx - 4, cy + 5) };
        p.drawPolygon(triangle, 3);
        break;
    }
    case TransportSymbol::Pause:
        p.drawRect(cx - 5, cy - 5, 3, 11);
        p.drawRect(cx + 2, cy - 5, 3, 11);
        break;
    case TransportSymbol::Stop:
        p.drawRect(cx - 5, cy - 5, 11, 11);
        break;
    }
    // Painting ends before the image is read for the pixmap.
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace qdv
