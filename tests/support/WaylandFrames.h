#pragma once

// Qt 6.4.2's Wayland client can abort in libwayland ("wl_proxy_unref:
// Assertion `proxy->refcount > 0' failed") when a window is hidden or
// deleted at the moment the compositor's "frame done" for it is handled on
// Qt's frame thread: both threads destroy the frame callback, unlocked
// (mended in Qt 6.4.3).  A user seldom lets a window go within a frame of
// its last paint; a test does it every time.  So every test that lets a
// shown window go (accepts or rejects a dialog, hides a popup, closes or
// deletes a window, presses the key that does one of these) does it here,
// where no frame of the window is in flight.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QtCore/qtestsupport_core.h>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace stereoaim::testing {

// Runs `close`, which lets the shown windows of `widgets` go, once no frame
// of theirs is in flight, and returns after it; on another platform than
// Wayland, or for windows not shown, at once.  Until then the windows paint
// nothing and take no input: their own update requests and exposes are
// held back, so nothing can commit a frame.  Each window is asked for an
// update, which Qt delivers only once no frame callback of it is pending
// (asking for one alone would paint the widget, which starts a frame), and
// `close` runs from inside the last of these, so nothing paints between
// it and the close.  A widget that goes with `close` is not deleted in it:
// hide it there and delete it after.
inline void CloseBetweenFrames(std::initializer_list<QWidget *> widgets,
                               const std::function<void()> &close)
{
    class Hold : public QObject {
    public:
        struct Window {
            QPointer<QWidget> widget;
            QPointer<QWindow> window;
            bool due = true;
            bool updateHeld = false;
        };
        std::vector<Window> windows;
        std::function<void()> close;
        bool closed = false;

        void Close()
        {
            if (closed)
                return;
            closed = true;
            close();
        }

        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (closed)
                return false;
            for (Window &each : windows) {
                if (watched == each.widget) {
                    if (event->type() != QEvent::UpdateRequest)
                        return false;
                    each.updateHeld = true;
                    return true;
                }
                if (watched != each.window)
                    continue;
                if (event->type() == QEvent::UpdateRequest) {
                    each.due = false;
                    if (std::none_of(windows.begin(), windows.end(),
                                     [](const Window &window) { return window.due; }))
                        Close();
                    return true;
                }
                switch (event->type()) {
                case QEvent::Expose:
                case QEvent::KeyPress:
                case QEvent::KeyRelease:
                case QEvent::MouseButtonPress:
                case QEvent::MouseButtonRelease:
                case QEvent::MouseMove:
                    return true;
                default:
                    return false;
                }
            }
            return false;
        }
    };

    Hold hold;
    hold.close = close;
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        for (QWidget *widget : widgets)
            if (widget != nullptr && widget->isVisible() && widget->windowHandle() != nullptr)
                hold.windows.push_back({widget, widget->windowHandle()});
    if (hold.windows.empty()) {
        close();
        return;
    }
    for (const Hold::Window &each : hold.windows) {
        each.widget->installEventFilter(&hold);
        each.window->installEventFilter(&hold);
    }
    for (const Hold::Window &each : hold.windows)
        each.window->requestUpdate();
    // A frame comes within a few of the compositor's refreshes; the bound
    // only keeps a stalled compositor from hanging the test.
    (void)QTest::qWaitFor([&hold] { return hold.closed; }, 5000);
    hold.Close();
    for (const Hold::Window &each : hold.windows) {
        if (each.widget) {
            each.widget->removeEventFilter(&hold);
            // The widget's held request, so that Qt sends it more.
            if (each.updateHeld)
                QCoreApplication::postEvent(each.widget, new QEvent(QEvent::UpdateRequest),
                                            Qt::LowEventPriority);
        }
        if (each.window)
            each.window->removeEventFilter(&hold);
    }
}

inline void CloseBetweenFrames(QWidget &widget, const std::function<void()> &close)
{
    CloseBetweenFrames({&widget}, close);
}

} // namespace stereoaim::testing
