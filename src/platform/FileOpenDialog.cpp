#include "FileOpenDialog.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QCompleter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace stereoaim {

// Qt 6.4.2's Wayland client (Debian 12's qt6-wayland 6.4.2) destroys a
// window's frame callback from two threads without a lock: from its frame
// thread, when the compositor says the frame is done, and from the main
// thread, when the window is hidden (QWaylandWindow::reset).  When the two
// meet, libwayland aborts the program in wl_proxy_unref ("proxy->refcount >
// 0").  A dialog meets it whenever it closes within a frame of a paint, as
// when the user types a name and presses Return.  Qt 6.4.3 mends it ("Fix
// frame sync related to unprotected multithread access"), and so Debian
// 13's Qt 6.8 has no race: a program built on Debian 12 and run there
// closes its windows at once.  Once no Qt before 6.4.3 is to be run on,
// QuietFrames, its two uses here and the tests' use of it can go.
bool FramesRaceTheClose()
{
    return FramesRaceTheClose(QGuiApplication::platformName(), QLibraryInfo::version());
}

bool FramesRaceTheClose(QStringView platform, const QVersionNumber &qt)
{
    // Every Wayland plugin ("wayland", "wayland-egl", ...) is Qt's one
    // Wayland client.
    return platform.startsWith(QLatin1String("wayland")) && qt < QVersionNumber(6, 4, 3);
}

namespace {

// The longest the dialog's close waits for a window's frame.  A frame comes
// within a refresh or two; a compositor that sends none for a window is
// not showing it, and a close after this long no longer meets a frame on
// its way.
constexpr std::chrono::milliseconds FrameBound{500};

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

// Runs `then` once no frame of the given windows is in flight, or `bound`
// after it was made, and goes.
// Meanwhile the windows paint nothing (their update requests and exposes
// wait) and take no input, so what the user sees and does stays as it was
// for the one frame or two this takes.  Each window is asked for an update,
// which Qt delivers only once the window waits for no frame callback; once
// every window's has come, `then` runs from inside the last one, before
// anything can start a new frame.
class QuietFrames final : public QObject {
public:
    QuietFrames(QObject *owner, const std::vector<QWidget *> &windows, std::function<void()> then,
                std::chrono::milliseconds bound)
        : QObject(owner), then_(std::move(then))
    {
        for (QWidget *widget : windows)
            if (QWindow *window = widget->windowHandle())
                held_.push_back({widget, window});
        for (const Held &held : held_) {
            held.widget->installEventFilter(this);
            held.window->installEventFilter(this);
        }
        bound_.setSingleShot(true);
        connect(&bound_, &QTimer::timeout, this, &QuietFrames::Finish);
        bound_.start(bound);
        for (const Held &held : held_)
            held.window->requestUpdate();
        if (held_.empty())
            QTimer::singleShot(0, this, &QuietFrames::Finish);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (finished_)
            return false;
        for (Held &held : held_) {
            if (watched == held.widget) {
                // The widget's own request, which would paint it.
                if (event->type() != QEvent::UpdateRequest)
                    return false;
                held.updateHeld = true;
                return true;
            }
            if (watched != held.window)
                continue;
            if (event->type() == QEvent::UpdateRequest) {
                held.frameDue = false;
                if (std::none_of(held_.begin(), held_.end(),
                                 [](const Held &each) { return each.frameDue; }))
                    Finish();
                return true;
            }
            return event->type() == QEvent::Expose || IsInput(event->type());
        }
        return false;
    }

private:
    void Finish()
    {
        if (finished_)
            return;
        finished_ = true;
        bound_.stop();
        for (const Held &held : held_) {
            if (held.widget)
                held.widget->removeEventFilter(this);
            if (held.window)
                held.window->removeEventFilter(this);
        }
        then_();
        // Qt sends a widget no second update request while one it sent is
        // unanswered; the one held back goes now, and paints what is
        // still shown.
        for (const Held &held : held_) {
            if (!held.widget)
                continue;
            held.widget->update();
            if (held.updateHeld)
                QCoreApplication::postEvent(held.widget, new QEvent(QEvent::UpdateRequest),
                                            Qt::LowEventPriority);
        }
        deleteLater();
    }

    struct Held {
        QPointer<QWidget> widget;
        QPointer<QWindow> window;
        bool frameDue = true;
        bool updateHeld = false;
    };
    std::vector<Held> held_;
    std::function<void()> then_;
    QTimer bound_;
    bool finished_ = false;
};

// The completion lists of a dialog, as many as are shown.
std::vector<QWidget *> ShownLists(const QWidget &dialog)
{
    std::vector<QWidget *> lists;
    for (const QCompleter *completer : dialog.findChildren<QCompleter *>())
        if (completer->popup()->isVisible())
            lists.push_back(completer->popup());
    return lists;
}

// Whether the dialog is the one the system's own programs show.  Only
// Windows has one dialog that all its programs show; the desktops of Linux
// each have their own, and the window keeps Qt's there.
bool SystemsOwnDialog()
{
#if defined(_WIN32)
    return qgetenv("STEREOAIM_FILE_DIALOG") != "widgets";
#else
    return false;
#endif
}

} // namespace

void AfterFramesSettle(QObject *owner, const std::vector<QWidget *> &windows,
                       std::function<void()> then, std::chrono::milliseconds bound)
{
    new QuietFrames(owner, windows, std::move(then), bound);
}

FileOpenDialog::FileOpenDialog(QWidget *parent, const QString &folder)
    : QFileDialog(parent, {}, folder)
{
    // A platform without a dialog of its own (Qt's offscreen one) gives
    // Qt's widget dialog either way.
    setOption(DontUseNativeDialog, !SystemsOwnDialog());
    // Qt's widget dialog takes Qt's title for an open dialog, "Открыть" in
    // Russian, once it makes its widgets; the system's dialog is handed the
    // title Qt holds then, which is still empty, and would show none.
    if (SystemsOwnDialog())
        setWindowTitle(QCoreApplication::translate("QFileDialog", "Open"));
}

void FileOpenDialog::done(int result)
{
    // A second close while the first waits: the first one's result stands.
    if (closing_)
        return;
    if (!FramesRaceTheClose() || !isVisible()) {
        Close(result);
        return;
    }
    closing_ = true;
    std::vector<QWidget *> windows = ShownLists(*this);
    windows.push_back(this);
    AfterFramesSettle(
        this, windows,
        [this, result] {
            closing_ = false;
            Close(result);
        },
        FrameBound);
}

void FileOpenDialog::Close(int result)
{
    for (const QCompleter *completer : findChildren<QCompleter *>())
        completer->popup()->hide();
    QFileDialog::done(result);
}

void FileOpenDialog::showEvent(QShowEvent *event)
{
    // Once shown, and so once Qt has made its completion lists, the dialog
    // sees their keys before they do.
    if (!watchingLists_) {
        watchingLists_ = true;
        for (const QCompleter *completer : findChildren<QCompleter *>())
            completer->popup()->installEventFilter(this);
    }
    QFileDialog::showEvent(event);
}

bool FileOpenDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (HoldKey(watched, event))
        return true;
    return QFileDialog::eventFilter(watched, event);
}

bool FileOpenDialog::HoldKey(QObject *watched, QEvent *event)
{
    // Return and Enter in a shown list close it, and the dialog with it.
    if (replaying_ || closing_ || !FramesRaceTheClose() || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const std::vector<QWidget *> lists = ShownLists(*this);
    const auto shown = std::find(lists.begin(), lists.end(), watched);
    if (shown == lists.end())
        return false;
    QWidget *list = *shown;
    std::shared_ptr<QEvent> held(event->clone());
    QPointer<QWidget> to(list);
    AfterFramesSettle(
        this, {list, this},
        [this, held, to] {
            if (!to)
                return;
            replaying_ = true;
            QCoreApplication::sendEvent(to, held.get());
            replaying_ = false;
        },
        FrameBound);
    return true;
}

} // namespace stereoaim
