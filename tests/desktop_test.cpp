// What a desktop may ask of the main window, on the platform the test runs
// on: Qt's offscreen one, a Wayland compositor, an X11 window manager or
// Windows.
// Maximised or fullscreen, the window takes the size the desktop gives it,
// every control keeps its place and size at the top-left, the new space
// shows the window colour and both frames stay loaded; restored, the window
// has the form's size again and aims as before.  And the file dialog's
// completion list closes with the dialog, so that the next click reaches
// the window.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#endif

#include "WidgetTesting.h"
#include "platform/FramePicture.h"

namespace stereoaim::testing {
namespace {

constexpr QSize FormSize{1016, 538};
// The page control reaches 23 pixels below the form.
constexpr QSize PageControlSize{1016, 561};

// Where every named control of the window stands, in window pixels.
std::map<std::string, QRect> Places(const QWidget &form)
{
    std::map<std::string, QRect> places;
    for (const QWidget *widget : form.findChildren<QWidget *>()) {
        if (widget->window() == &form && !widget->objectName().isEmpty())
            places[widget->objectName().toStdString()] =
                QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
    }
    return places;
}

// What the window holds and shows of its frames: both stores, both
// pictures, and every text that a load, a move or an aim writes.
struct Content {
    std::size_t leftSamples = 0;
    std::size_t rightSamples = 0;
    QImage leftPicture;
    QImage rightPicture;
    QStringList texts;

    bool operator==(const Content &) const = default;

    friend void PrintTo(const Content &content, std::ostream *out)
    {
        *out << "samples " << content.leftSamples << " and " << content.rightSamples
             << ", pictures " << content.leftPicture.width() << " x "
             << content.leftPicture.height() << " and " << content.rightPicture.width() << " x "
             << content.rightPicture.height() << ", texts \""
             << content.texts.join(QStringLiteral("\", \"")).toStdString() << '"';
    }
};

std::size_t SamplesHash(const SampleStore &store)
{
    return std::hash<std::string_view>{}(std::string_view(
        reinterpret_cast<const char *>(store.Data()), SampleStore::Count * sizeof(std::int32_t)));
}

Content ContentOf(TForm1 &form)
{
    Content content{SamplesHash(form.Samples(1)),
                    SamplesHash(form.Samples(2)),
                    Control<FramePicture>(form, "Image1")->Image(),
                    Control<FramePicture>(form, "Image2")->Image(),
                    {}};
    for (const char *edit :
         {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
        content.texts << Text(form, edit);
    for (const char *label : {"Label6", "Label17", "Label18"})
        content.texts << Control<QLabel>(form, label)->text();
    return content;
}

std::string Described(const QWidget &form)
{
    return "the window is " + ::testing::PrintToString(form.size()) + " in states " +
           std::to_string(form.windowState().toInt());
}

bool InState(const QWidget &form, Qt::WindowState state)
{
    return form.windowState().testFlag(state);
}

bool Restored(const QWidget &form)
{
    return !InState(form, Qt::WindowMaximized) && !InState(form, Qt::WindowFullScreen) &&
           form.size() == FormSize;
}

#if QT_CONFIG(xcb)

// The X11 window's properties, as the window manager reads and writes them.
class X11Window {
public:
    explicit X11Window(const QWidget &window)
        : connection_(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()),
          window_(static_cast<xcb_window_t>(window.winId()))
    {
    }

    xcb_atom_t Atom(const char *name) const
    {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A property of 32-bit values; empty where it is not set.
    std::vector<std::uint32_t> Values(const char *name) const
    {
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, window_, Atom(name), XCB_ATOM_ANY, 0, 1024),
                nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto *values =
            static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // What the window manager lets the user do with the window; it says so
    // once it manages the window.
    std::vector<std::uint32_t> AllowedActions() const
    {
        std::vector<std::uint32_t> actions;
        const bool managed = QTest::qWaitFor([&] {
            actions = Values("_NET_WM_ALLOWED_ACTIONS");
            return !actions.empty();
        });
        EXPECT_TRUE(managed) << "no window manager lists what it allows the window";
        return actions;
    }

    bool Allows(const char *action) const
    {
        const std::vector<std::uint32_t> actions = AllowedActions();
        return std::find(actions.begin(), actions.end(), Atom(action)) != actions.end();
    }

private:
    xcb_connection_t *connection_;
    xcb_window_t window_;
};

bool OnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

#endif

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        form = MakeForm();
        ASSERT_NO_FATAL_FAILURE(ShowStill(*form));
        // Hidden markers let every click reach the picture beneath.
        Control<QWidget>(*form, "Image3")->hide();
        Control<QWidget>(*form, "Image4")->hide();
    }

    QString Table() const { return Control<QLabel>(*form, "Label6")->text(); }

    // Both frames loaded and a point aimed on each side.
    void LoadAndAim()
    {
        LoadFrame(*form, "Button1", {.width = 640, .height = 480});
        LoadFrame(*form, "Button2", {.width = 640, .height = 480});
        Aim();
    }

    void Aim()
    {
        ClickOver(*form, "Image1", {320, 240});
        ClickOver(*form, "Image2", {300, 200});
    }

    FormPtr form;
};

struct StateCase {
    const char *name;
    Qt::WindowState state;
    // What an X11 window manager names the action that brings a window into
    // the state.
    const char *x11Action;

    friend void PrintTo(const StateCase &c, std::ostream *out) { *out << c.name; }
};

class WindowStateTest : public DesktopTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(WindowStateTest, EnlargesOnlyTheWindowKeepsTheFramesAndRestoresTheFormSize)
{
    const StateCase &c = GetParam();
#if QT_CONFIG(xcb)
    if (OnX11() && !X11Window(*form).Allows(c.x11Action))
        GTEST_SKIP() << "the window manager offers no " << c.name
                     << " state to a window whose border it may not drag";
#endif
    ASSERT_NO_FATAL_FAILURE(LoadAndAim());
    const QString table = Table();
    ASSERT_FALSE(table.isEmpty());
    const std::map<std::string, QRect> places = Places(*form);
    const Content before = ContentOf(*form);

    form->setWindowState(c.state);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return InState(*form, c.state) && form->size() != FormSize;
    })) << Described(*form);
    const QSize given = form->size();
    EXPECT_GE(given.width(), FormSize.width());
    EXPECT_GE(given.height(), FormSize.height());
    EXPECT_EQ(Places(*form), places);
    EXPECT_EQ(ContentOf(*form), before);
    // The window colour right of the page control and below it.
    const QImage shown = form->grab().toImage();
    const QRgb face = form->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(shown.pixel(given.width() - 1, given.height() - 1), face);
    if (given.width() > PageControlSize.width()) {
        EXPECT_EQ(shown.pixel(given.width() - 1, 0), face);
    }
    if (given.height() > PageControlSize.height()) {
        EXPECT_EQ(shown.pixel(0, given.height() - 1), face);
    }

    form->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Restored(*form); })) << Described(*form);
    EXPECT_EQ(Places(*form), places);
    EXPECT_EQ(ContentOf(*form), before);
    Control<QLabel>(*form, "Label6")->clear();
    Aim();
    EXPECT_EQ(Table(), table);
}

INSTANTIATE_TEST_SUITE_P(
    States, WindowStateTest,
    ::testing::Values(StateCase{"maximised", Qt::WindowMaximized, "_NET_WM_ACTION_MAXIMIZE_HORZ"},
                      StateCase{"fullscreen", Qt::WindowFullScreen, "_NET_WM_ACTION_FULLSCREEN"}),
    [](const auto &info) { return std::string(info.param.name); });

#if QT_CONFIG(xcb)

// The Motif functions, as window managers read them from _MOTIF_WM_HINTS.
constexpr std::uint32_t MotifFunctionsGiven = 1U << 0;
constexpr std::uint32_t MotifAll = 1U << 0;
constexpr std::uint32_t MotifResize = 1U << 1;
constexpr std::uint32_t MotifMaximise = 1U << 4;

TEST_F(DesktopTest, X11WindowManagerIsOfferedMaximiseAndNoDragOfTheBorder)
{
    if (!OnX11())
        GTEST_SKIP() << "not on X11";
    const X11Window window(*form);
    const std::vector<std::uint32_t> hints = window.Values("_MOTIF_WM_HINTS");
    ASSERT_GE(hints.size(), 2U);
    EXPECT_TRUE(hints[0] & MotifFunctionsGiven);
    EXPECT_FALSE(hints[1] & (MotifAll | MotifResize));
    EXPECT_TRUE(hints[1] & MotifMaximise);
    EXPECT_FALSE(window.Allows("_NET_WM_ACTION_RESIZE"));
    EXPECT_EQ(form->minimumSize(), FormSize);
}

#endif

#if defined(_WIN32)

// What the system makes of a press of the mouse at each edge and corner of
// the window's frame, a pixel inside it: what a drag from there would do.
std::vector<std::pair<std::string, LRESULT>> BorderHits(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG middleX = (frame.left + frame.right) / 2;
    const LONG middleY = (frame.top + frame.bottom) / 2;
    const std::pair<const char *, POINT> points[] = {
        {"left", {frame.left, middleY}},
        {"right", {frame.right - 1, middleY}},
        {"top", {middleX, frame.top}},
        {"bottom", {middleX, frame.bottom - 1}},
        {"top-left", {frame.left, frame.top}},
        {"top-right", {frame.right - 1, frame.top}},
        {"bottom-left", {frame.left, frame.bottom - 1}},
        {"bottom-right", {frame.right - 1, frame.bottom - 1}},
    };
    std::vector<std::pair<std::string, LRESULT>> hits;
    for (const auto &[where, point] : points)
        hits.emplace_back(where,
                          SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)));
    return hits;
}

TEST_F(DesktopTest, WindowsBorderIsSingleAndFixedWithMinimiseAndMaximise)
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        GTEST_SKIP() << "not on Qt's windows platform";
    const auto window = reinterpret_cast<HWND>(form->winId());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0) << "the border can be dragged";
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_NE(style & WS_SYSMENU, 0);
    EXPECT_NE(style & WS_MINIMIZEBOX, 0);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0);
    // A press on the border, and none that would start a resize.
    for (const auto &[where, hit] : BorderHits(window)) {
        const bool sizes = hit == HTSIZE || (hit >= HTLEFT && hit <= HTBOTTOMRIGHT);
        EXPECT_TRUE(hit != HTNOWHERE && hit != HTCLIENT && !sizes)
            << "a press at the " << where << " of the frame hits " << hit;
    }
    EXPECT_EQ(form->minimumSize(), FormSize);
}

// The icons the window gives the system, for its title bar (the small one)
// and the task bar and the Alt+Tab list (the large one), are the drawings
// made for the sizes the system asks for.
TEST_F(DesktopTest, WindowsTitleBarAndTaskBarShowTheIconDrawnForTheirSize)
{
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        GTEST_SKIP() << "not on Qt's windows platform";
    const auto window = reinterpret_cast<HWND>(form->winId());
    const std::pair<WPARAM, int> kinds[] = {{ICON_SMALL, SM_CXSMICON}, {ICON_BIG, SM_CXICON}};
    for (const auto &[kind, metric] : kinds) {
        const int size = GetSystemMetrics(metric);
        SCOPED_TRACE(std::to_string(size) + " px");
        const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, kind, 0));
        ASSERT_NE(icon, nullptr);
        const QImage drawn = DrawnIcon(size);
        ASSERT_EQ(drawn.size(), QSize(size, size));
        EXPECT_TRUE(QImage::fromHICON(icon).convertToFormat(QImage::Format_ARGB32) == drawn);
    }
}

#endif

TEST_F(DesktopTest, CompletionListClosesWithTheDialogAndTheNextClickReachesTheWindow)
{
    ASSERT_TRUE(WaitActive(*form));
    const TempFile file(MakeBmp({.width = 64, .height = 48}));
    auto *dialog = form->OpenDialog();
    // Owns the timer, so that it never outlives the test.
    QObject guard;
    bool listShown = false;
    QTimer::singleShot(0, &guard, [&] {
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (!QTest::qWaitFor([nameEdit] { return nameEdit->hasFocus(); })) {
            ADD_FAILURE() << "the file dialog's name edit never took the focus";
            CloseBetweenFrames(*dialog, [dialog] { dialog->reject(); });
            return;
        }
        QTest::keyClicks(nameEdit, QString::fromStdString(file.Path()));
        listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; });
        // The Return closes both windows. Keys go to the window that has
        // the keyboard, and on to the list.
        CloseBetweenFrames({QApplication::activePopupWidget(), dialog},
                           [dialog] { QTest::keyClick(dialog->windowHandle(), Qt::Key_Return); });
    });
    Control<QPushButton>(*form, "Button1")->click();
    ASSERT_TRUE(listShown) << "typing the name showed no completion list";
    ASSERT_EQ(Control<QLabel>(*form, "Label17")->text(), QStringLiteral("64 >< 48"));

    // The pointer's way to the button runs the event loop too; the dialog
    // is looked for until the click has been handled.
    bool opened = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, dialog, [&] {
        if (dialog->isVisible()) {
            opened = true;
            watch.stop();
            CloseBetweenFrames(*dialog, [dialog] { dialog->reject(); });
        }
    });
    watch.start();
    ClickOver(*form, "Button2", {44, 12});
    watch.stop();
    EXPECT_TRUE(opened) << "the click on the other load button opened no dialog";
}

} // namespace
} // namespace stereoaim::testing
