// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"
#include "controller.h"
#include "log_channel.h"
#include "program_windows.h"
#include "windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before the window system starts: --help and --version need no display.
    const QString file = qdv::readCommandLine(argc, argv);
    QApplication app(argc, argv);
    qdv::startLogging();
    // The desktop id names the program to the desktop: the windows' class
    // (WM_CLASS, from the application's name) and the application id are the
    // name of the desktop entry, so that shells link the windows to it.
    app.setApplicationName(QStringLiteral("org.qdv.qdv"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.qdv.qdv"));
    app.setApplicationVersion(QStringLiteral(QDV_VERSION));
    // The windows decide when the program ends: the controller's close ends it.
    app.setQuitOnLastWindowClosed(false);
    qdv::installProgramWindows();

    // The program knows the controller as its own class; the windows know it
    // only as the registry's AbstractController.
    auto &controller = static_cast<qdv::Controller &>(qdv::windows::controller());
    QObject::connect(&controller, &QObject::destroyed, &app, &QCoreApplication::quit);
    controller.Form_Load();
    controller.show();
    // A movie named on the command line opens as the open dialog's choice would.
    if (!file.isEmpty())
        controller.openChosenFile(file);
    return app.exec();
}
