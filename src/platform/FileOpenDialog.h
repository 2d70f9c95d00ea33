#pragma once

#include <QFileDialog>
#include <QStringView>
#include <QVersionNumber>

#include <chrono>
#include <functional>
#include <vector>

namespace stereoaim {

// Whether a window that closes while a frame of it is in flight can abort
// the program: on Wayland, under a Qt before 6.4.3 (see FileOpenDialog.cpp),
// judged by the Qt the program runs on, which may be newer than the one it
// was built with.
bool FramesRaceTheClose();
// The same for a platform plugin of that name under that Qt.
bool FramesRaceTheClose(QStringView platform, const QVersionNumber &qt);

// Runs `then` from the event loop once no frame of the windows of `windows`
// is in flight, or `bound` from now at the latest.  Until then those
// windows paint nothing and take no input; `then` runs before anything can
// start a new frame, so a close in it meets none.  What waits belongs to
// `owner`.  The dialog's closes go this way on Wayland, and so do the
// tests' closes of every window.
void AfterFramesSettle(QObject *owner, const std::vector<QWidget *> &windows,
                       std::function<void()> then, std::chrono::milliseconds bound);

// A file dialog in `folder`: on Windows the one Windows programs show, the
// system's own (Qt's native Windows dialog); elsewhere Qt's own widget
// dialog, whose completion list closes with it.  The list opens while a
// name is typed; when Return then accepts the dialog, the list stays open
// over the window, and the next click anywhere only closes it.
//
// Tests that drive the dialog through its widgets have Qt's widget dialog on
// Windows too, where the environment holds STEREOAIM_FILE_DIALOG=widgets:
// the constructor reads it, and nothing else does.
//
// On Wayland the dialog's closes (accept, reject, Escape, Return, and the
// Return that closes its completion list with it) wait until no frame of
// its windows is in flight; see FileOpenDialog.cpp.
class FileOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    FileOpenDialog(QWidget *parent, const QString &folder);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Hides the completion lists, then closes the dialog.
    void Close(int result);
    // Returns true when it has taken `event`, a key for a shown completion
    // list of the dialog, to give it back once no frame is in flight.
    bool HoldKey(QObject *watched, QEvent *event);

    // Watches the completion lists for the keys that close them.
    bool watchingLists_ = false;
    // A key given back, which goes its way without being held again.
    bool replaying_ = false;
    // While true, a close is waiting for the frames of the dialog's windows.
    bool closing_ = false;
};

} // namespace stereoaim
