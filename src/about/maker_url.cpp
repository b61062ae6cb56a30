// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker_url.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qdv {

QString makerUrl(const QString &programDir)
{
    const QString configured = QStringLiteral(QDV_MAKER_URL);
    if (!configured.isEmpty())
        return configured;
    // cleanPath works on the text alone, folding any ".." steps before the file is looked for.
    const QString installed
        = QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(QDV_INSTALLED_README));
    // Only the installed copy is checked; the source README is the fallback whether or not it
    // exists.
    const QString readme
        = QFileInfo::exists(installed) ? installed : QStringLiteral(QDV_SOURCE_README);
    return QUrl::fromLocalFile(readme).toString();
}

} // namespace qdv
