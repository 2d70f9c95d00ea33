#include "WindowBorder.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

#if defined(_WIN32)
#include <windows.h>
#endif

namespace stereoaim {

namespace {

#if QT_CONFIG(xcb)

// The _MOTIF_WM_HINTS property: flags, functions, decorations, input mode
// and status, each a 32-bit value; the flags say which of the next two are
// given.
namespace motif {
constexpr std::uint32_t FunctionsGiven = 1U << 0;
constexpr std::uint32_t DecorationsGiven = 1U << 1;

constexpr std::uint32_t Move = 1U << 2;
constexpr std::uint32_t Minimise = 1U << 3;
constexpr std::uint32_t Maximise = 1U << 4;
constexpr std::uint32_t Close = 1U << 5;

constexpr std::uint32_t Border = 1U << 1;
constexpr std::uint32_t Title = 1U << 3;
constexpr std::uint32_t Menu = 1U << 4;
constexpr std::uint32_t MinimiseButton = 1U << 5;
constexpr std::uint32_t MaximiseButton = 1U << 6;

// A titled window with a plain border (no resize handles) that can be
// moved, minimised, maximised and closed, and not resized.
constexpr std::array<std::uint32_t, 5> SingleBorder{
    FunctionsGiven | DecorationsGiven, Move | Minimise | Maximise | Close,
    Border | Title | Menu | MinimiseButton | MaximiseButton, 0, 0};
} // namespace motif

// Tells the window manager what the border allows, and takes the window's
// size back where the window manager leaves it larger than that.
class X11Border : public QObject, public QAbstractNativeEventFilter {
public:
    explicit X11Border(QWidget &window, xcb_connection_t *connection)
        : QObject(&window), window_(window), formSize_(window.size()), connection_(connection),
          motifHints_(Atom("_MOTIF_WM_HINTS")), netWmState_(Atom("_NET_WM_STATE"))
    {
        window_.installEventFilter(this);
        qApp->installNativeEventFilter(this);
        if (window_.testAttribute(Qt::WA_WState_Created))
            WriteMotifHints();
    }
    ~X11Border() override { qApp->removeNativeEventFilter(this); }
    X11Border(const X11Border &) = delete;
    X11Border &operator=(const X11Border &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message,
                           qintptr * /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        // Qt takes in the new state after this filter.
        if (change->atom == netWmState_ && window_.testAttribute(Qt::WA_WState_Created) &&
            change->window == static_cast<xcb_window_t>(window_.winId()))
            QMetaObject::invokeMethod(this, &X11Border::TakeFormSizeBack, Qt::QueuedConnection);
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt writes its own hints whenever it makes the X11 window.
        if (watched == &window_ && event->type() == QEvent::WinIdChange)
            WriteMotifHints();
        return false;
    }

private:
    xcb_atom_t Atom(const char *name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    void WriteMotifHints() const
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE,
                            static_cast<xcb_window_t>(window_.winId()), motifHints_, motifHints_,
                            32, motif::SingleBorder.size(), motif::SingleBorder.data());
        xcb_flush(connection_);
    }

    // A window manager that may not resize the window leaves it as large as
    // fullscreen made it when it leaves fullscreen (openbox does); the
    // window then asks for its own size, which window managers grant.
    void TakeFormSizeBack()
    {
        constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
        if (!(window_.windowState() & (Enlarged | Qt::WindowMinimized)) &&
            window_.size() != formSize_)
            window_.resize(formSize_);
    }

    QWidget &window_;
    const QSize formSize_;
    xcb_connection_t *connection_;
    const xcb_atom_t motifHints_;
    const xcb_atom_t netWmState_;
};

#endif

#if defined(_WIN32)

// Asked for a window whose size is fixed (MSWindowsFixedSizeDialogHint),
// Qt makes it with a dialog's frame (WS_DLGFRAME), which no drag resizes,
// and leaves out its maximise box: the box is added to the system window
// each time Qt makes it.  Qt keeps the style from then on, through
// fullscreen and back, and writes it anew only when the window's flags
// change, which they do not after this; it works out the frame's margins
// from the style it made the window with, which the box does not change.
class WindowsBorder : public QObject {
public:
    explicit WindowsBorder(QWidget &window) : QObject(&window), window_(window)
    {
        window_.installEventFilter(this);
        if (window_.testAttribute(Qt::WA_WState_Created))
            AddMaximiseBox();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::WinIdChange)
            AddMaximiseBox();
        return false;
    }

private:
    void AddMaximiseBox() const
    {
        const auto handle = reinterpret_cast<HWND>(window_.winId());
        const LONG_PTR style = GetWindowLongPtrW(handle, GWL_STYLE);
        if ((style & WS_MAXIMIZEBOX) != 0)
            return;
        SetWindowLongPtrW(handle, GWL_STYLE, style | WS_MAXIMIZEBOX);
        // The title bar is drawn again with the box.
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    QWidget &window_;
};

#endif

} // namespace

void SetSingleBorder(QWidget &window)
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return;
    window.setMinimumSize(window.size());
#if QT_CONFIG(xcb)
    if (platform == QLatin1String("xcb")) {
        if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            new X11Border(window, x11->connection());
    }
#endif
#if defined(_WIN32)
    if (platform == QLatin1String("windows")) {
        window.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
        new WindowsBorder(window);
    }
#endif
}

} // namespace stereoaim
