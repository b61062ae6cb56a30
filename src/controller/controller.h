// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "abstract_controller.h"
#include "common_dialog.h"
#include "image_control.h"
#include "tray_icon.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

namespace qdv {

class Player;

// The controller window: the start-up window and the program's spine. Its
// controls are the whole state: numbers as text in the text boxes, the position
// in the slider, toggle states in button captions. The handlers keep the names
// of the controls and events they serve; writes to a text or to the slider's
// value run that control's Change handler inside the write, only on a change.
class Controller : public AbstractController
{
    Q_OBJECT
public:
    Controller();
    ~Controller() override;

    // Start-up and the buttons of the window itself.
    void Form_Load();
    void AddTrayIcon();
    void aboutbutton_Click();
    void Command1_Click();
    void exit_Click();

    // Transport, opening a movie and the status poll.
    void Image3_Click();
    void Image5_Click();
    void Image4_Click();
    void Image5_DblClick();
    void opendlg_Click();
    void Timer2_Timer();
    // The one way a movie the user chose is opened: its full path goes into
    // ofilename, the player opens it and the display window is shown; a file
    // the player refuses is reported with the player's reason.
    void openChosenFile(const QString &path) override;

    // What the display window's player tells (transport_poll.cpp).
    void playbackEnded() override;
    void clipLoaded() override;
    void setFileName(const QString &text) override;
    void setFileNameTip(const QString &tip) override;

    // The stay-on-top and player-controls toggles.
    void showtop_Click();
    void Command4_Click();

    // The position slider and frame stepping.
    void selectionend_Change();
    void Slider1_Change();
    void slidervalue_Change();
    void nextf_Click();
    void backf_Click();
    void Command2_Click();
    void Slider1_Click();
    void changeapart_Change();

    // The keys that step, play and jump, in this window and in the display
    // window (keys.cpp): true when the key was one of them and was handled.
    bool frameKey(QKeyEvent *event) override;
    // Goes to frame n of the clip at `path` as a move of the slider there
    // would, when that clip is the one open (a row of the list of gaps).
    void goToFrame(qint64 frame, const QString &path) override;
    // While the slider's thumb is dragged: shows the frame at its position.
    void Slider1_Scroll(int value);

    // Timed stepping.
    void nextf_MouseDown();
    void nextf_MouseUp();
    void backf_MouseDown();
    void backf_MouseUp();
    void timerplay_Click();
    void timerint_Change();
    void Timer1_Timer();

    // Playback moved the player: the next step or timed stepping first takes
    // the frame on screen into the slider and the position text, once.
    void notePlayback();
    void followPlayback();
    // The open clip's file was cut short while it was read: one box says so,
    // and timed stepping waits while it is open.
    void reportChangedFile(const QString &path) override;

    // The unit changed: the slider and the position text name the same moment
    // in the new unit. The lengths are the clip's in the old and the new unit.
    void keepMomentInNewUnit(double lengthBefore, double lengthAfter);
    // The option window switched the unit: the labels name it, the moment is kept.
    void unitChanged(const QString &unit, double lengthBefore, double lengthAfter) override;
    CommonDialog &commonDialog() override { return dlgCommonDialog; }

    // The controls, named as in the layout; each says what it is.
    QPushButton *Command4 = nullptr; // "hide controls" / "show controls": the player's own controls
    QCheckBox *dispstyle = nullptr; // "set display style": the display window fitted to the video
    QPushButton *showtop = nullptr; // "show top" / "show normal": the display window on top
    QPushButton *aboutbutton = nullptr; // "info": the About window
    QPushButton *opendlg = nullptr; // "open": the open dialog
    CommonDialog dlgCommonDialog; // the open dialog
    QPushButton *exit = nullptr; // "exit"
    QGroupBox *Frame2 = nullptr; // "set current position": the stepping group
    QPushButton *Command2 = nullptr; // "←set": go to the frame written in slidervalue
    QPushButton *Command1 = nullptr; // "option": the option window
    QLineEdit *timerint = nullptr; // the timer interval, ms
    QPushButton *backf = nullptr; // "<": one step back
    QPushButton *nextf = nullptr; // ">": one step on
    QLineEdit *changeapart = nullptr; // the step, frames ("change a part")
    QTimer Timer1; // the tick of timed stepping
    QPushButton *timerplay = nullptr; // "timer play" / "stop timer": timed stepping
    QLineEdit *slidervalue = nullptr; // the position to go to
    QSlider *Slider1 = nullptr; // the position slider
    QLabel *Label13 = nullptr; // "[frames]", the step's unit
    QLabel *Label11 = nullptr; // "[ms]", the interval's unit
    QLabel *Label10 = nullptr; // "timer interval"
    QLabel *Label5 = nullptr; // "change a part"
    QGroupBox *Frame1 = nullptr; // "seekbar position": the clip group
    QCheckBox *Check1 = nullptr; // "window mode" (hidden)
    QWidget *Picture2 = nullptr; // the box of the play, pause and stop images
    ImageControl *Image4 = nullptr; // stop
    ImageControl *Image3 = nullptr; // play
    ImageControl *Image5 = nullptr; // pause
    QLineEdit *ofilename = nullptr; // the open file's name
    QLineEdit *selectionend = nullptr; // the clip's length ("all")
    QLineEdit *CurrentPosition = nullptr; // the player's position
    QTimer Timer2; // the tick that reads the player's position
    QLabel *Label2 = nullptr; // the status line
    QLabel *Label4 = nullptr; // "all [frames]"
    QLabel *Label3 = nullptr; // "current position [frames]"

    // The tray record, filled at load and handed unchanged to the removal.
    platform::TrayRecord trayRecord;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void setTabOrderByPlace();
    void connectHandlers();
    Player &player();
    void endTimedStepping();
    void negateStep();
    void step(int sign, double times = 1, bool oneUnit = false);
    void installFrameKeys();
    void stepOneFrame(int sign);
    void goToEnd(bool last);
    void moveSliderTo(int target);
    bool unitIsSeconds() const;
    void togglePlay();
    void showStepMessage(const QString &text);
    void watchUserChanges();
    void userChangedControl();
    void reportRefusedFile(const QString &path, const QString &reason);
    bool clipOpen();
    void showOpenClipName();

    // Open message boxes of the stepping handlers, of ticks and of a changed
    // file; while one is open,
    // further ticks of Timer1 are skipped so that boxes never pile up.
    int m_openBoxes = 0;
    // Playback has moved the player since the slider last followed it.
    bool m_playedSinceStep = false;
    bool m_inTick = false;
    // The reason of the last "timer error!" the user has seen. Ticks that fail
    // for the same reason stay quiet until the user changes a control or
    // timed stepping starts anew: at a short interval a box per tick would
    // leave no moment to mend the text or to press "stop timer".
    QString m_quietTimerError;
};

} // namespace qdv
