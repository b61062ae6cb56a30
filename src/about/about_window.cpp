#include "about_window.h"

#include "program_icon.h"

namespace qdv {

AboutWindow::AboutWindow()
    : SingleWindow(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                       | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint,
                   QStringLiteral("Q D Z [Information]"), 4905, 1215)
{
    setWindowIcon(programIcon());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    setPalette(pal);
    setAutoFillBackground(true);
}

} // namespace qdv
