// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_channel.h"

#include "ffmpeg_log.h"

namespace qdv {

// QtCriticalMsg: nothing below critical is shown unless a rule turns it on,
// and the program logs nothing critical.
Q_LOGGING_CATEGORY(logPlayer, "qdv.player", QtCriticalMsg)
Q_LOGGING_CATEGORY(logWindows, "qdv.windows", QtCriticalMsg)
Q_LOGGING_CATEGORY(logFfmpeg, "qdv.ffmpeg", QtCriticalMsg)

void startLogging()
{
    if (qEnvironmentVariableIntValue("QDV_LOG") != 0)
        QLoggingCategory::setFilterRules(QStringLiteral("qdv.*=true"));
    media::setFfmpegLogSink([](media::LogLevel level, const std::string &line) {
        const QString text = QString::fromStdString(line);
        switch (level) {
        case media::LogLevel::Error:
        case media::LogLevel::Warning:
            qCWarning(logFfmpeg).noquote() << text;
            break;
        case media::LogLevel::Info:
            qCInfo(logFfmpeg).noquote() << text;
            break;
        case media::LogLevel::Debug:
            qCDebug(logFfmpeg).noquote() << text;
            break;
        }
    });
}

} // namespace qdv
