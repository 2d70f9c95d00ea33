#pragma once

// Helpers for tests that drive the main window as a user would: through its
// controls, found by name, on Qt's offscreen platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "QtPrinting.h"
#include "TestApplication.h"
#include "Unit1.h"
#include "platform/Exception.h"
#include "platform/ScrollPane.h"
#include "support/BmpBuilder.h"
#include "support/DialogChoice.h"
#include "support/WaylandFrames.h"

namespace stereoaim::testing {

template <class T> T *Control(const QWidget &form, const char *name)
{
    return form.findChild<T *>(QString::fromLatin1(name));
}

inline QString Text(const QWidget &form, const char *name)
{
    return Control<QLineEdit>(form, name)->text();
}

// A test's main window, hidden where no frame of it is in flight, then
// deleted.
struct FormDeleter {
    void operator()(TForm1 *form) const
    {
        CloseBetweenFrames(*form, [form] { form->hide(); });
        delete form;
    }
};
using FormPtr = std::unique_ptr<TForm1, FormDeleter>;

inline FormPtr MakeForm()
{
    return FormPtr(new TForm1);
}

// Collects what the exception report would show, instead of a modal box.
class ReportCatcher {
public:
    ReportCatcher()
    {
        SetExceptionReportHook([this](const QString &, const QString &message) {
            messages.push_back(message);
        });
    }
    ~ReportCatcher() { SetExceptionReportHook({}); }
    ReportCatcher(const ReportCatcher &) = delete;
    ReportCatcher &operator=(const ReportCatcher &) = delete;

    QStringList messages;
};

// Presses a load button and, once the file dialog runs, chooses `path` in it
// (or cancels it when the path is empty).
inline void LoadThroughDialog(TForm1 &form, const char *button, const std::string &path)
{
    ChooseWhenShown(form.OpenDialog(), QString::fromStdString(path));
    Control<QPushButton>(form, button)->click();
}

// Writes the frame that `layout` describes to a temporary file and loads it
// with `button`, as a user would.
inline void LoadFrame(TForm1 &form, const char *button, const BmpLayout &layout)
{
    TempFile file(MakeBmp(layout));
    LoadThroughDialog(form, button, file.Path());
}

// Shows the window, so that it gets real mouse events, and stops the
// blinking, so that which control a click reaches never depends on when a
// tick comes. The markers stay as the last tick left them.
inline void ShowStill(QWidget &form)
{
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Control<QTimer>(form, "Timer1")->stop();
}

// Asks for the window to be made active and waits until it is. Qt's own
// wait gives up at once where a window cannot activate itself (Wayland),
// though the compositor activates it soon after it shows.
inline bool WaitActive(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitFor([&window] { return window.isActiveWindow(); });
}

// A point of a control in the coordinates of the window, for events that go
// through the window's hit test as a real pointer's do.
inline QPoint InWindow(const QWidget &form, const char *control, QPoint at)
{
    return Control<QWidget>(form, control)->mapTo(&form, at);
}

// Points at a point of a control. Qt drops a move to where the pointer
// already is, so the pointer first steps onto a bare part of the page.
inline void MoveOver(QWidget &form, const char *control, QPoint at)
{
    QTest::mouseMove(form.windowHandle(), QPoint(1000, 520));
    QTest::mouseMove(form.windowHandle(), InWindow(form, control, at));
}

// A user's click: the pointer goes there, then the button.
inline void ClickOver(QWidget &form, const char *control, QPoint at)
{
    MoveOver(form, control, at);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, InWindow(form, control, at));
}

// The program's icon as drawn for `size` pixels, from the window's resources:
// the form's own 32 px drawing, or the one for another size.
inline QImage DrawnIcon(int size)
{
    const QString file = size == 32 ? QStringLiteral(":/stereoaim/icon.xpm")
                                    : QStringLiteral(":/stereoaim/icons/%1.png").arg(size);
    return QImage(file).convertToFormat(QImage::Format_ARGB32);
}

inline QPoint MarkerPlace(const QWidget &form, const char *pane, const char *marker)
{
    return Control<ScrollPane>(form, pane)->ChildPlace(Control<QWidget>(form, marker));
}

} // namespace stereoaim::testing
