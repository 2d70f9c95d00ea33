#pragma once

class QWidget;

namespace stereoaim {

// Gives a top-level window whose controls stand at fixed places the single,
// fixed border of a classic desktop form: the title bar offers minimise and
// maximise, and a drag of the border does not resize the window wherever the
// desktop can refuse that drag and still maximise.  Maximised, the window
// takes whatever size the desktop gives it; its controls keep their places
// and the new space shows the window colour.  Restored, it has the size it
// had before: its size at this call, unless a drag of the border changed
// that where the desktop allows one.
//
// What each desktop can be asked differs, and this is the one place that
// knows it:
// - X11: the window never goes below its size, and its Motif hints offer
//   moving, minimising, maximising and closing but not resizing.  Window
//   managers that take the Motif functions one by one (xfwm4) honour that;
//   others maximise only windows they may resize, and so offer no maximise
//   (openbox), and may leave the window as large as fullscreen made it,
//   which then asks for its own size back.
// - Wayland: the compositor decides every size (maximised, fullscreen,
//   tiled, a drag of the border that Qt's own title bar starts), and a
//   window that keeps another size than a maximised or fullscreen one it was
//   given is disconnected.  The window takes every size, smaller ones too,
//   which cut its controls off at the right and the bottom until it grows
//   again.
// - Windows: the window has a dialog's fixed frame with minimise and
//   maximise boxes, whose edges a drag does not resize, and never goes
//   below its size.
// - Elsewhere the window never goes below its size.
void SetSingleBorder(QWidget &window);

} // namespace stereoaim
