#pragma once

#include <functional>
#include <memory>

class TForm1;

namespace stereoaim {

// The program's run once its application object exists: `createForm` makes
// the main window, which becomes Form1, is shown, and the message loop runs
// until it is closed.  An exception that leaves the window's creation (its
// sample stores cannot be had, say) goes to the standard exception report
// and the loop never runs; the result is 0 either way.
int RunMainWindow(const std::function<std::unique_ptr<TForm1>()> &createForm);

} // namespace stereoaim
