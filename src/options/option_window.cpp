#include "option_window.h"

namespace qdv {

OptionWindow::OptionWindow()
    : SingleWindow(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                       | Qt::WindowCloseButtonHint,
                   QStringLiteral("QDV    [WMP Option]"), 2160, 1560)
{
}

} // namespace qdv
