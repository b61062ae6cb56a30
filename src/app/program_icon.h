#pragma once

#include <QIcon>

namespace qdv {

// The program's icon, 32 x 32, shown by its windows and in the tray.
QIcon programIcon();

} // namespace qdv
