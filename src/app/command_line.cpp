// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace qdv {

namespace {

    // Exit status for wrong arguments, as command-line tools have it.
    constexpr int wrongArgumentsStatus = 2;

    // The options that QGuiApplication takes for itself (-platform offscreen,
    // -display :1, -reverse, ...): accepted here and left to it.
    struct WindowSystemOption
    {
        const char *name;
        bool takesValue;
    };
    // clang-format off
constexpr WindowSystemOption windowSystemOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true}, {"display", true}, {"geometry", true}, {"qwindowgeometry", true},
    {"qwindowicon", true}, {"qwindowtitle", true}, {"style", true}, {"stylesheet", true},
    {"session", true}, {"reverse", false}, {"widgetcount", false}, {"nograb", false},
    {"dograb", false}, {"sync", false},
};
    // clang-format on

    void describeArguments(QCommandLineParser &parser)
    {
        // -platform and its kind are words after one dash, as Qt reads them.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            QStringLiteral("Steps through a movie frame by frame or second by second."));
        parser.addHelpOption();
        parser.addVersionOption();
        for (const WindowSystemOption &o : windowSystemOptions) {
            QCommandLineOption option(QString::fromLatin1(o.name));
            if (o.takesValue)
                option.setValueName(QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        parser.addPositionalArgument(QStringLiteral("file"),
            QStringLiteral("The movie to open at start-up."), QStringLiteral("[file]"));
    }

    QString fileFrom(const QCommandLineParser &parser)
    {
        const QStringList names = parser.positionalArguments();
        if (names.isEmpty() || names.first().isEmpty())
            return {};
        return QFileInfo(names.first()).absoluteFilePath();
    }

} // namespace

QString readCommandLine(int argc, char *argv[])
{
    // A core application only: it needs no display, and it ends with this call.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QDV"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QDV_VERSION));
    QCommandLineParser parser;
    describeArguments(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        const QString text = parser.errorText() + QStringLiteral("\n\n") + parser.helpText();
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::exit(wrongArgumentsStatus);
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0); // to stdout; ends the program
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion(); // to stdout; ends the program
    return fileFrom(parser);
}

QString commandLineFile(const QStringList &arguments)
{
    QCommandLineParser parser;
    describeArguments(parser);
    parser.parse(arguments);
    return fileFrom(parser);
}

} // namespace qdv
