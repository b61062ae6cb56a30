#pragma once

#include <QStringList>

namespace qdv {

// The movie named on the command line, as a full path; an empty text when
// none is named. Only the first name counts. Handles --help and --version
// itself (the program ends after printing them).
QString commandLineFile(const QStringList &arguments);

} // namespace qdv
