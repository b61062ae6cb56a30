#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace qdv {

QString commandLineFile(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Steps through a movie frame by frame or second by second."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("The movie to open at start-up."),
                                 QStringLiteral("[file]"));
    parser.process(arguments);
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty() || names.first().isEmpty())
        return {};
    return QFileInfo(names.first()).absoluteFilePath();
}

} // namespace qdv
