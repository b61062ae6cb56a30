// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller.h"

#include "caption_button.h"
#include "fonts.h"
#include "frame_box.h"
#include "twips.h"

#include <QHash>
#include <optional>

namespace qdv {

namespace {

    // The kind decides which widget class makeWidget creates. Picture is a bare QWidget that can
    // hold other controls, while Image is an ImageControl that can be pressed.
    enum class Kind { Button, Check, Frame, Text, Slider, Label, Picture, Image };
    enum class Font { Default, MsP9Bold, MsP975Bold, MsP12Bold, JsP9 };

    // A plain aggregate, so that a row of the table can give a colour as three numbers in braces.
    struct Rgb
    {
        int r, g, b;
    };

    // Flags of a row.
    enum : unsigned {
        // Bits, joined with | in a row. Disabled, Arrow and Invisible are applied by buildLayout
        // to a control of whatever kind; Locked, Centred and Checked are read by makeWidget for
        // the kinds they suit, so Checked on a label would do nothing.
        Disabled = 1,
        Locked = 2, // read-only text
        Centred = 4, // text centred
        Arrow = 8, // arrow mouse pointer
        Checked = 16,
        Invisible = 32,
    };

    // The rows are filled by position, so a change in the order of these fields means changing the
    // whole table with them.
    struct Row
    {
        // Becomes the object name and the key under which buildLayout, the buddies and the
        // accessible names find the widget, so it has to be unique in the table.
        const char *name;
        Kind kind;
        // The container's row must come before the rows inside it: the parent is looked up among
        // the widgets made so far, and a name not found there gives a null parent, which makes the
        // control a window of its own.
        const char *container; // nullptr: the window
        int left, top, width, height;
        // UTF-8, since some texts hold arrows; nullptr counts as an empty text. The slider, the
        // picture box and the images ignore it.
        const char *text;
        const char *toolTip;
        Font font;
        // An empty colour leaves those palette roles as they are. This differs from black, which
        // is a colour that gets set.
        std::optional<Rgb> background;
        std::optional<Rgb> foreground;
        unsigned flags;
    };

    constexpr Rgb kBlack { 0, 0, 0 };
    // The same grey as the field of the transport pictures. Picture2 has it too, so the narrow
    // gaps between the images (twips 345 to 370 and 715 to 750) do not stand out.
    constexpr Rgb kGrey { 192, 192, 192 };

    // The window's controls in the order it defines them; places are twips in the container.
    // clang-format off
const Row kLayout[] = {
    {"Command4", Kind::Button, nullptr, 3030, 2400, 3350, 255, "hide controls", nullptr, Font::Default, {}, {}, 0},
    {"dispstyle", Kind::Check, nullptr, 120, 1650, 1860, 255, "set display style", nullptr, Font::MsP9Bold, kGrey, kBlack, Checked},
    {"showtop", Kind::Button, nullptr, 5520, 620, 855, 495, "show top", "change display position", Font::JsP9, {}, {}, 0},
    {"aboutbutton", Kind::Button, nullptr, 5520, 1590, 855, 375, "info", "about QDV", Font::Default, {}, {}, 0},
    {"opendlg", Kind::Button, nullptr, 5520, 140, 855, 460, "open", "open movie file", Font::Default, {}, {}, 0},
    {"exit", Kind::Button, nullptr, 5520, 1980, 855, 375, "exit", "exit QDV", Font::Default, {}, {}, 0},
    {"Frame2", Kind::Frame, nullptr, 3000, 0, 3375, 2415, "set current position", nullptr, Font::Default, {}, {}, 0},
    {"Command2", Kind::Button, "Frame2", 1800, 1440, 615, 255, "←set", nullptr, Font::Default, {}, {}, Disabled},
    {"Command1", Kind::Button, "Frame2", 2520, 1110, 855, 470, "option", "change wmp option", Font::Default, {}, {}, 0},
    {"timerint", Kind::Text, "Frame2", 120, 1080, 975, 270, "100", nullptr, Font::MsP9Bold, kBlack, Rgb{255, 128, 255}, 0},
    {"backf", Kind::Button, "Frame2", 120, 1800, 255, 495, "<", "back", Font::Default, {}, {}, Disabled},
    {"nextf", Kind::Button, "Frame2", 2160, 1800, 255, 495, ">", "next", Font::Default, {}, {}, Disabled},
    {"changeapart", Kind::Text, "Frame2", 120, 480, 735, 270, "1", nullptr, Font::MsP9Bold, kBlack, Rgb{255, 255, 128}, 0},
    {"timerplay", Kind::Button, "Frame2", 1800, 240, 615, 1095, "timer play", "change on⇔off", Font::Default, {}, {}, Disabled},
    {"slidervalue", Kind::Text, "Frame2", 120, 1440, 1575, 270, "0", nullptr, Font::MsP9Bold, kBlack, Rgb{0, 255, 255}, Disabled},
    {"Slider1", Kind::Slider, "Frame2", 360, 1680, 1815, 615, nullptr, "change current position", Font::Default, {}, {}, Disabled},
    {"Label13", Kind::Label, "Frame2", 960, 600, 735, 255, "[frames]", nullptr, Font::Default, {}, {}, 0},
    {"Label11", Kind::Label, "Frame2", 1200, 1200, 375, 255, "[ms]", nullptr, Font::Default, {}, {}, 0},
    {"Label10", Kind::Label, "Frame2", 120, 840, 1095, 255, "timer interval", nullptr, Font::Default, {}, {}, 0},
    {"Label5", Kind::Label, "Frame2", 120, 240, 1215, 255, "change a part", nullptr, Font::Default, {}, {}, 0},
    {"Frame1", Kind::Frame, nullptr, 0, 0, 3015, 2655, "seekbar position", nullptr, Font::Default, {}, {}, 0},
    {"Check1", Kind::Check, "Frame1", 120, 2350, 2885, 255, "window mode", nullptr, Font::MsP9Bold, {}, {}, Invisible | Checked},
    {"Picture2", Kind::Picture, "Frame1", 2520, 480, 525, 1095, nullptr, nullptr, Font::Default, kGrey, {}, 0},
    {"Image4", Kind::Image, "Picture2", 0, 750, 480, 345, nullptr, "stop", Font::Default, {}, {}, 0},
    {"Image3", Kind::Image, "Picture2", 0, 0, 480, 345, nullptr, "play", Font::Default, {}, {}, 0},
    {"Image5", Kind::Image, "Picture2", 0, 370, 480, 345, nullptr, "pause", Font::Default, {}, {}, 0},
    {"ofilename", Kind::Text, "Frame1", 120, 1920, 2850, 375, "open file name", nullptr, Font::MsP975Bold, kBlack, Rgb{255, 255, 255}, Locked | Centred | Arrow},
    {"selectionend", Kind::Text, "Frame1", 120, 1200, 2415, 375, "0", nullptr, Font::MsP12Bold, kBlack, Rgb{128, 255, 128}, Locked | Arrow},
    {"CurrentPosition", Kind::Text, "Frame1", 120, 480, 2415, 375, "0", nullptr, Font::MsP12Bold, kBlack, Rgb{128, 255, 255}, Locked | Arrow},
    {"Label2", Kind::Label, "Frame1", 1080, 900, 1455, 255, "status", nullptr, Font::MsP975Bold, kBlack, Rgb{255, 0, 0}, Centred | Arrow},
    {"Label4", Kind::Label, "Frame1", 120, 960, 975, 255, "all [frames]", nullptr, Font::Default, {}, {}, 0},
    {"Label3", Kind::Label, "Frame1", 120, 240, 2415, 255, "current position [frames]", nullptr, Font::Default, {}, {}, 0},
};
    // clang-format on

    // For screen readers: a text box is named by the label beside it (the
    // label's buddy, so the name follows the label's text, unit included), and a
    // control with no text of its own by the name here.
    struct Buddy
    {
        const char *label, *control;
    };
    // clang-format off
const Buddy kBuddies[] = {
    {"Label3", "CurrentPosition"},
    {"Label4", "selectionend"},
    {"Label5", "changeapart"},
    {"Label10", "timerint"},
};
    // clang-format on
    struct AccessibleName
    {
        const char *control, *name;
    };
    // clang-format off
const AccessibleName kAccessibleNames[] = {
    {"slidervalue", "position to set"},
    {"ofilename", "file name"},
    {"Slider1", "position"},
    {"Picture2", "play, pause and stop"},
    {"Image3", "play"},
    {"Image5", "pause"},
    {"Image4", "stop"},
};
    // clang-format on

    void nameForScreenReaders(const QHash<QString, QWidget *> &made)
    {
        // Both names must be rows of kLayout and the first must be a label: the result of the cast
        // is used without a test.
        for (const Buddy &b : kBuddies)
            qobject_cast<QLabel *>(made.value(QString::fromLatin1(b.label)))
                ->setBuddy(made.value(QString::fromLatin1(b.control)));
        for (const AccessibleName &n : kAccessibleNames)
            made.value(QString::fromLatin1(n.control))
                ->setAccessibleName(QString::fromUtf8(n.name));
    }

    // Turns a row's font choice into a QFont; the window's own font is passed in for the rows that
    // ask for nothing special.
    QFont fontFor(Font font, const QFont &windowFont)
    {
        switch (font) {
        case Font::MsP9Bold:
            return layoutFont(kMsPGothic, 9, true);
        case Font::MsP975Bold:
            return layoutFont(kMsPGothic, 9.75, true);
        case Font::MsP12Bold:
            return layoutFont(kMsPGothic, 12, true);
        case Font::JsP9:
            return layoutFont(kJsPGothic, 9, false);
        case Font::Default:
            break;
        }
        return windowFont;
    }

    // Makes the widget with what depends on its kind: text, check mark, alignment, range. The
    // parent owns it. Name, place, font, colours and the other flags are left to buildLayout,
    // which treats all kinds alike.
    QWidget *makeWidget(const Row &row, QWidget *parent)
    {
        const QString text = QString::fromUtf8(row.text ? row.text : "");
        switch (row.kind) {
        case Kind::Button:
            return new CaptionButton(text, parent);
        case Kind::Check: {
            auto *box = new QCheckBox(text, parent);
            box->setChecked(row.flags & Checked);
            return box;
        }
        case Kind::Frame:
            return new FrameBox(text, parent);
        case Kind::Text: {
            auto *edit = new QLineEdit(parent);
            // QLineEdit stops at 32767 characters by default and cuts longer text, also text set
            // by code. The limit is raised before setText so that it holds for the first text too.
            edit->setMaxLength(std::numeric_limits<int>::max());
            edit->setText(text);
            // Read-only stops typing, not setText, so the program can still write its readouts.
            edit->setReadOnly(row.flags & Locked);
            if (row.flags & Locked)
                edit->setFocusPolicy(Qt::ClickFocus); // a readout: selectable, not a Tab stop
            if (row.flags & Centred)
                edit->setAlignment(Qt::AlignCenter);
            return edit;
        }
        case Kind::Slider: {
            auto *slider = new QSlider(Qt::Horizontal, parent);
            // Both ends count, so the slider starts with eleven positions, 0 to 10, and a tick at
            // each.
            slider->setRange(0, 10);
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval(1);
            return slider;
        }
        case Kind::Label: {
            auto *label = new QLabel(text, parent);
            if (row.flags & Centred)
                label->setAlignment(Qt::AlignCenter);
            return label;
        }
        case Kind::Picture:
            return new QWidget(parent);
        case Kind::Image:
            return new ImageControl(parent);
        }
        // Reached only with a value outside the enumeration. buildLayout uses the result at once,
        // so a new kind needs its own case above.
        return nullptr;
    }

    void applyColours(QWidget *widget, const Row &row)
    {
        // Without colours the widget keeps its inherited palette and its background is not filled.
        if (!row.background && !row.foreground)
            return;
        QPalette pal = widget->palette();
        // The disabled group is set as well, so a coloured box looks the same while disabled:
        // slidervalue starts disabled and still shows black on cyan.
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            if (row.background) {
                // Widgets take their background from different roles: a label from Window, a text
                // box from Base, a button from Button. Setting all three lets one function serve
                // every kind.
                const QColor bg(row.background->r, row.background->g, row.background->b);
                pal.setColor(group, QPalette::Window, bg);
                pal.setColor(group, QPalette::Base, bg);
                pal.setColor(group, QPalette::Button, bg);
            }
            if (row.foreground) {
                const QColor fg(row.foreground->r, row.foreground->g, row.foreground->b);
                pal.setColor(group, QPalette::WindowText, fg);
                pal.setColor(group, QPalette::Text, fg);
                pal.setColor(group, QPalette::ButtonText, fg);
            }
        }
        widget->setPalette(pal);
        // A label or plain widget otherwise lets its parent's background show through, and the
        // Window colour set above would not be seen.
        widget->setAutoFillBackground(true);
    }

    // Ties a member of the window to the widget of that name. The cast also checks the kind: if
    // the table and the member's declared type disagree, the member becomes null and the assertion
    // stops a debug build.
    template<typename T>
    void bind(T *&member, const QHash<QString, QWidget *> &made, const char *name)
    {
        member = qobject_cast<T *>(made.value(QString::fromLatin1(name)));
        Q_ASSERT(member);
    }

} // namespace

// Builds the window from the table in one pass, then fills the members. Until the bind calls have
// run the control members are null, so whatever uses them, the pictures, the stacking and the tab
// order included, comes after.
void Controller::buildLayout()
{
    // The places are absolute, so the size is fixed. It has to hold the outermost edges in the
    // table: Command4 ends at 3030 + 3350 = 6380 across and 2400 + 255 = 2655 down, just inside
    // 6420 by 2670.
    setFixedSize(twips::toPixels(6420), twips::toPixels(2670));
    QHash<QString, QWidget *> made;
    for (const Row &row : kLayout) {
        QWidget *parent = row.container ? made.value(QString::fromLatin1(row.container)) : this;
        QWidget *w = makeWidget(row, parent);
        w->setObjectName(QString::fromLatin1(row.name));
        w->setGeometry(twips::rect(row.left, row.top, row.width, row.height));
        // Set on each control, so that a control in a frame takes the window's font or its own,
        // whatever font the frame has.
        w->setFont(fontFor(row.font, font()));
        if (row.toolTip)
            w->setToolTip(QString::fromUtf8(row.toolTip));
        applyColours(w, row);
        if (row.flags & Disabled)
            w->setEnabled(false);
        if (row.flags & Arrow)
            w->setCursor(Qt::ArrowCursor);
        // A child hidden explicitly stays hidden when the window is shown.
        if (row.flags & Invisible)
            w->hide();
        // From here on later rows can name this widget as their container.
        made.insert(w->objectName(), w);
    }
    nameForScreenReaders(made);
    bind(Command4, made, "Command4");
    bind(dispstyle, made, "dispstyle");
    bind(showtop, made, "showtop");
    bind(aboutbutton, made, "aboutbutton");
    bind(opendlg, made, "opendlg");
    bind(exit, made, "exit");
    bind(Frame2, made, "Frame2");
    bind(Command2, made, "Command2");
    bind(Command1, made, "Command1");
    bind(timerint, made, "timerint");
    bind(backf, made, "backf");
    bind(nextf, made, "nextf");
    bind(changeapart, made, "changeapart");
    bind(timerplay, made, "timerplay");
    bind(slidervalue, made, "slidervalue");
    bind(Slider1, made, "Slider1");
    bind(Label13, made, "Label13");
    bind(Label11, made, "Label11");
    bind(Label10, made, "Label10");
    bind(Label5, made, "Label5");
    bind(Frame1, made, "Frame1");
    bind(Check1, made, "Check1");
    bind(Picture2, made, "Picture2");
    bind(Image4, made, "Image4");
    bind(Image3, made, "Image3");
    bind(Image5, made, "Image5");
    bind(ofilename, made, "ofilename");
    bind(selectionend, made, "selectionend");
    bind(CurrentPosition, made, "CurrentPosition");
    bind(Label2, made, "Label2");
    bind(Label4, made, "Label4");
    bind(Label3, made, "Label3");

    // The images have no text in the table; their content comes from here and is stretched to the
    // size of the control.
    Image3->setPixmap(transportPicture(TransportSymbol::Play));
    Image5->setPixmap(transportPicture(TransportSymbol::Pause));
    Image4->setPixmap(transportPicture(TransportSymbol::Stop));

    // The window's own buttons and the display-style box lie over the frames.
    for (QWidget *w : { static_cast<QWidget *>(opendlg), static_cast<QWidget *>(showtop),
             static_cast<QWidget *>(aboutbutton), static_cast<QWidget *>(exit),
             static_cast<QWidget *>(dispstyle), static_cast<QWidget *>(Command4) })
        w->raise();

    setTabOrderByPlace();

    // Matches the "100" that timerint starts with, so the box tells the true interval before
    // anyone edits it. Setting an interval does not start the timer.
    Timer1.setInterval(100);
    // Up to a hundred ticks a second once the timer runs, so the work done in a tick has to stay
    // short.
    Timer2.setInterval(10);
}

// Tab runs left to right, top to bottom within each frame: the left frame's
// pictures and display-style box, the right frame's boxes and buttons, then
// the column of window buttons over the right frame and the bottom button.
// Widgets that take no Tab focus (the readouts, disabled ones) are passed over.
void Controller::setTabOrderByPlace()
{
    // Reads the members, so it must run after they are bound. A new control that takes focus needs
    // a place in this list.
    QWidget *const order[] = {
        Image3,
        Image5,
        Image4,
        dispstyle,
        changeapart,
        timerplay,
        timerint,
        slidervalue,
        Command2,
        backf,
        Slider1,
        nextf,
        opendlg,
        showtop,
        Command1,
        aboutbutton,
        exit,
        Command4,
    };
    // Each call puts the second widget right after the first, so the pairs must be linked from
    // front to back; 18 entries make 17 links.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

} // namespace qdv
