#pragma once

#include "single_window.h"

namespace qdv {

// The About window: the program's name and version, the user's name, the
// system information tool and the maker's link.
class AboutWindow : public SingleWindow
{
    Q_OBJECT
public:
    AboutWindow();
};

} // namespace qdv
