#pragma once

#include "single_window.h"

namespace qdv {

// The option window: display size, position unit and background colour.
class OptionWindow : public SingleWindow
{
    Q_OBJECT
public:
    OptionWindow();
};

} // namespace qdv
