#pragma once

// Qt 6.4's Wayland client can abort in libwayland ("wl_proxy_unref:
// Assertion `proxy->refcount > 0' failed") when a window's surface goes,
// hidden or deleted, at the moment the compositor's "frame done" for it is
// handled on Qt's frame thread: both threads destroy the frame callback.
// A user seldom lets a window go within a frame of its last paint; a test
// does it every time. So before a test lets a shown window go, it waits here
// until the window's last frame has been presented.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QtCore/qtestsupport_core.h>
#include <QtGui/qtestsupport_gui.h>
#include <QWidget>
#include <QWindow>

namespace stereoaim::testing {

// Returns once `window` has shown its first frame and waits for no frame
// callback, on Wayland; at once elsewhere. Qt delivers an update request no
// sooner than the callback of the frame in flight. The first request may
// paint what was left dirty, which starts a frame of its own, so a second
// one waits for that.
inline void LetLastFrameArrive(QWindow *window)
{
    if (window == nullptr || !window->isVisible() ||
        QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    (void)QTest::qWaitForWindowExposed(window, 2000);
    class UpdateRequestSeen : public QObject {
    public:
        bool seen = false;
        bool eventFilter(QObject * /*watched*/, QEvent *event) override
        {
            seen = seen || event->type() == QEvent::UpdateRequest;
            return false;
        }
    };
    for (int round = 0; round < 2; ++round) {
        UpdateRequestSeen watch;
        window->installEventFilter(&watch);
        window->requestUpdate();
        // A frame comes within a few of the compositor's refreshes; the
        // bound only keeps a stalled compositor from hanging the test.
        (void)QTest::qWaitFor([&watch] { return watch.seen; }, 2000);
        window->removeEventFilter(&watch);
        QCoreApplication::processEvents();
    }
}

inline void LetLastFrameArrive(const QWidget &widget)
{
    LetLastFrameArrive(widget.windowHandle());
}

} // namespace stereoaim::testing
