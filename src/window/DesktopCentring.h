#pragma once

class QWidget;

namespace stereoaim {

// Centres a top-level window on the desktop (the primary screen's available
// area) by its whole frame, title bar included, when it is first shown.
// The frame's size is known only once the window manager has framed the
// window, which happens after it is shown; until then the window stands
// centred by its client area, and it is centred again, once, as soon as its
// frame is known, unless it has been moved meanwhile.
void CentreOnDesktop(QWidget &window);

} // namespace stereoaim
