#include "controller.h"
#include "windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("QDV"));
    // The windows decide when the program ends: the controller's close ends it.
    app.setQuitOnLastWindowClosed(false);

    qdv::Controller &controller = qdv::windows::controller();
    QObject::connect(&controller, &QObject::destroyed, &app, &QCoreApplication::quit);
    controller.Form_Load();
    controller.show();
    return app.exec();
}
