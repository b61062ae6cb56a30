#pragma once

class QWidget;

namespace qdv {

// Centres a window's frame, title bar included, on the primary screen when it
// is first shown. A window manager puts the frame round a window only once it
// is mapped, so the window is centred again, once, when the frame appears,
// unless the window has been moved in the meantime.
void centreWhenFirstShown(QWidget &window);

} // namespace qdv
