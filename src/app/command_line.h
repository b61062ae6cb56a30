// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace qdv {

// Reads the program's arguments before the window system starts, so that
// --help and --version answer where there is no display: they print to stdout
// and end the program with status 0; wrong arguments print the error and the
// usage to stderr and end it with status 2. Returns commandLineFile's answer.
QString readCommandLine(int argc, char *argv[]);

// The movie named on the command line, as a full path; an empty text when
// none is named. Only the first name counts.
QString commandLineFile(const QStringList &arguments);

} // namespace qdv
