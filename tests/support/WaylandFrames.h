#pragma once

// Qt's Wayland client before 6.4.3 (Debian 12 has 6.4.2) can abort in
// libwayland ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed")
// when a window is hidden or deleted at the moment the compositor's "frame
// done" for it is handled on Qt's frame thread: both threads destroy the
// frame callback, unlocked (mended in Qt 6.4.3).  A user seldom lets a
// window go within a frame of its last paint; a test does it every time.
// So every test that lets a shown window go (accepts or rejects a dialog,
// hides a popup, closes or deletes a window, presses the key that does one
// of these) does it here, where no frame of the window is in flight.

#include <QWidget>
#include <QtCore/qtestsupport_core.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/FileOpenDialog.h"

namespace stereoaim::testing {

// Runs `close`, which lets the shown windows of `widgets` go, once no frame
// of theirs is in flight, and returns after it; on another platform than
// Wayland, under a Qt that has the mend, or for windows not shown, at
// once.  It waits as the program's file dialog does
// (stereoaim::AfterFramesSettle): until then the windows paint nothing and
// take no input, and `close` runs before anything can start a new frame.
// A widget that goes with `close` is not deleted in it: hide it there and
// delete it after.
inline void CloseBetweenFrames(std::initializer_list<QWidget *> widgets,
                               const std::function<void()> &close)
{
    std::vector<QWidget *> shown;
    if (FramesRaceTheClose())
        for (QWidget *widget : widgets)
            if (widget != nullptr && widget->isVisible() && widget->windowHandle() != nullptr)
                shown.push_back(widget);
    if (shown.empty()) {
        close();
        return;
    }
    bool closed = false;
    // A frame comes within a few of the compositor's refreshes; the bound
    // only keeps a stalled compositor from hanging the test, and the wait
    // outlasts it.
    AfterFramesSettle(
        shown.front(), shown,
        [&close, &closed] {
            close();
            closed = true;
        },
        std::chrono::seconds(5));
    (void)QTest::qWaitFor([&closed] { return closed; }, 60000);
}

inline void CloseBetweenFrames(QWidget &widget, const std::function<void()> &close)
{
    CloseBetweenFrames({&widget}, close);
}

} // namespace stereoaim::testing
