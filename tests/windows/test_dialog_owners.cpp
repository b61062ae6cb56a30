// SPDX-License-Identifier: GPL-3.0-or-later
// The open, colour and save dialogs belong to the window they serve: shown
// while it is on screen, each is transient for it, so that a window manager
// keeps it above that window and a task bar lists only the window.
#include "common_dialog.h"
#include "controller.h"
#include "program_windows.h"
#include "window_test_fixture.h"
#include "windows.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

using namespace qdv;

class TestDialogOwners : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { installProgramWindows(); }
    void ownedWhileTheirWindowIsShown_data();
    void ownedWhileTheirWindowIsShown();
};

namespace {

// The transient parent of the modal dialog that `open` shows (cancelled at
// once), or nothing when no dialog was shown.
std::optional<QWindow *> ownerOfDialog(QObject *context, const std::function<void()> &open)
{
    std::optional<QWindow *> owner;
    QTimer::singleShot(0, context, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        owner = dialog->windowHandle()->transientParent();
        dialog->reject();
    });
    open();
    return owner;
}

} // namespace

void TestDialogOwners::ownedWhileTheirWindowIsShown_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("ownerShown");
    QTest::newRow("open, the controller on screen") << QStringLiteral("open") << true;
    QTest::newRow("open, the controller hidden") << QStringLiteral("open") << false;
    QTest::newRow("colour, the controller on screen") << QStringLiteral("colour") << true;
    QTest::newRow("colour, the controller hidden") << QStringLiteral("colour") << false;
    QTest::newRow("save, the display on screen") << QStringLiteral("save") << true;
}

void TestDialogOwners::ownedWhileTheirWindowIsShown()
{
    QFETCH(QString, dialog);
    QFETCH(bool, ownerShown);
    CommonDialog::setBackends({}, {}); // the real dialogs
    QWidget display; // a window that opens a save dialog, like the display window
    QWidget &owner = dialog == QLatin1String("save") ? display : test::controller();
    owner.setVisible(ownerShown);
    CommonDialog common;
    const std::optional<QWindow *> seen = ownerOfDialog(this, [&] {
        if (dialog == QLatin1String("open"))
            common.ShowOpen();
        else if (dialog == QLatin1String("colour"))
            common.ShowColor();
        else
            (void)askSaveFileName(&display, QStringLiteral("Save"), QStringLiteral("x.png"),
                QStringLiteral("PNG (*.png)"));
    });
    owner.hide();
    QVERIFY2(seen.has_value(), "no dialog was shown");
    // Without its window on screen a dialog is a window of its own, which a
    // task bar lists.
    QCOMPARE(*seen, ownerShown ? owner.windowHandle() : nullptr);
}

QTEST_MAIN(TestDialogOwners)
#include "test_dialog_owners.moc"
