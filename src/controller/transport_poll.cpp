#include "controller.h"

#include "conversions.h"
#include "player.h"
#include "display.h"
#include "windows.h"

namespace qdv {

using namespace convert;

void Controller::Image3_Click()
{
    try {
        player().play();
        Label2->setText(QStringLiteral("play"));
    } catch (const std::exception &) {
    }
}

void Controller::Image5_Click()
{
    try {
        player().pause();
        Label2->setText(QStringLiteral("pause"));
    } catch (const std::exception &) {
    }
}

// Also the program's stop command, run before every step.
void Controller::Image4_Click()
{
    try {
        player().stop();
        Label2->setText(QStringLiteral("stop"));
    } catch (const std::exception &) {
    }
}

void Controller::Image5_DblClick()
{
    try {
        player().play();
        Label2->setText(QStringLiteral("play"));
    } catch (const std::exception &) {
    }
}

void Controller::opendlg_Click()
{
    try {
        dlgCommonDialog.DialogTitle = QStringLiteral("open file");
        dlgCommonDialog.CancelError = true;
        dlgCommonDialog.Flags = CommonDialog::OFN_OVERWRITEPROMPT | CommonDialog::OFN_HIDEREADONLY
                                | CommonDialog::OFN_PATHMUSTEXIST;
        dlgCommonDialog.Filter = QStringLiteral("All(*.*)|*.*|MPG(*.mpg)|*.mpg|AVI(*.avi)|*.avi|");
        dlgCommonDialog.ShowOpen();
        if (dlgCommonDialog.FileName.isEmpty())
            return;
        ofilename->setText(dlgCommonDialog.FileName);
        player().open(ofilename->text());
        windows::wmp().show();
    } catch (const std::exception &) {
        // a cancel or a refused file ends the handler; what was done stays
    }
}

void Controller::Timer2_Timer()
{
    try {
        CurrentPosition->setText(doubleToText(player().currentPosition()));
        selectionend->setText(doubleToText(player().selectionEnd()));
        if (dispstyle->checkState() == Qt::Checked) {
            DisplayWindow &display = windows::wmp();
            display.setWidth(float(player().width() + display.HScroll1.height()));
            display.setHeight(float(player().height() + display.VScroll1.width() + 398));
        }
        switch (doubleToInt16(player().playState())) {
        case 1:
            Label2->setText(QStringLiteral("pause"));
            break;
        case 2:
            Label2->setText(QStringLiteral("play"));
            break;
        case 6:
            Label2->setText(QStringLiteral("no file"));
            break;
        default:
            break;
        }
    } catch (const std::exception &) {
        // the tick ends; the next one starts again from the top
    }
}

} // namespace qdv
