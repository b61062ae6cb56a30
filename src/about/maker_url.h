// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace qdv {

// The maker's address that the About window shows and opens: the address set
// when the program was built, or else the README as a file: address: the one
// installed with the program (PREFIX/share/doc/qdv for PREFIX/bin/qdv), or, for
// a program run from its build folder, the README of the source it was built from.
// programDir: the folder that holds the program.
QString makerUrl(const QString &programDir);

} // namespace qdv
