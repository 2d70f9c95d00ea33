// A frame loaded through the file dialog that Windows programs show, the
// system's own, as a user loads one: the load button opens it in the folder
// the program started in, the user types the file's name into its name
// field and presses Return, and the frame is loaded.  The keys go in through
// the system's input (SendInput), to whichever control has the focus, as a
// keyboard's do; the dialog is found among the system's windows, since Qt
// has no widget of it.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "WidgetTesting.h"
#include "platform/Application.h"
#include "support/BmpBuilder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace stereoaim::testing {
namespace {

#if defined(_WIN32)

using namespace std::chrono_literals;

// How long the dialog, its focus and the typed name have to come: far more
// than Wine takes (well under a second for each).
constexpr auto Patience = 20s;

bool WaitFor(const std::function<bool()> &done)
{
    const auto until = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    std::wstring text(1024, L'\0');
    const auto length =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A shown dialog window of the system's (class #32770) that `owner` owns.
HWND DialogOwnedBy(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto *s = reinterpret_cast<Search *>(context);
            if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s->owner &&
                ClassOf(window) == L"#32770") {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The control of `dialog` that has the keyboard focus.
HWND FocusIn(HWND dialog)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info))
        return nullptr;
    return IsChild(dialog, info.hwndFocus) ? info.hwndFocus : nullptr;
}

void Press(WORD key, wchar_t character)
{
    INPUT inputs[2] = {};
    for (INPUT &input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = character;
        input.ki.dwFlags = character != 0 ? KEYEVENTF_UNICODE : 0;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Waits on a thread of its own for the system's dialog over `owner`, types
// `name` into the dialog's focused name field and presses Return.  Where a
// step does not come to pass, it says which and has the window's dialog
// closed, whichever it shows, so that the load button's click comes back.
class Typist {
public:
    Typist(QFileDialog *shown, HWND owner, std::wstring name)
        : shown_(shown), thread_([this, owner, name = std::move(name)] { Type(owner, name); })
    {
    }
    ~Typist() { Join(); }
    Typist(const Typist &) = delete;
    Typist &operator=(const Typist &) = delete;

    // What went wrong, once the thread has ended; empty when nothing did.
    std::string Fault()
    {
        Join();
        return fault_;
    }

    // The title of the dialog it found, once the thread has ended.
    std::wstring Title()
    {
        Join();
        return title_;
    }

private:
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    void Type(HWND owner, const std::wstring &name)
    {
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = DialogOwnedBy(owner)) != nullptr; }))
            return GiveUp("the load button showed no dialog of the system's");
        title_ = TextOf(dialog);
        SetForegroundWindow(dialog);
        HWND field = nullptr;
        if (!WaitFor([&] {
                field = FocusIn(dialog);
                return field != nullptr && ClassOf(field) == L"Edit";
            }))
            return GiveUp("the dialog's name field never took the focus");
        for (const wchar_t character : name)
            Press(0, character);
        if (!WaitFor([&] { return TextOf(field) == name; }))
            return GiveUp("the name typed never reached the dialog's name field");
        Press(VK_RETURN, 0);
        if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }))
            GiveUp("Return did not close the dialog");
    }

    void GiveUp(std::string fault)
    {
        fault_ = std::move(fault);
        QMetaObject::invokeMethod(shown_, &QDialog::reject, Qt::QueuedConnection);
    }

    QFileDialog *shown_;
    std::string fault_;
    std::wstring title_;
    // Last, so that it starts once the rest is made.
    std::thread thread_;
};

#endif

TEST(SystemDialog, NameTypedIntoItAndReturnLoadTheFrameFromTheStartFolder)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "the system's own file dialog is Windows'";
#else
    // The program's application, with Qt's Russian texts.
    TestApplication<Application>();
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        GTEST_SKIP() << "the system's dialog shows on Qt's windows platform only";
    if (qgetenv("STEREOAIM_FILE_DIALOG") == "widgets")
        GTEST_SKIP() << "STEREOAIM_FILE_DIALOG=widgets asks for Qt's widget dialog";

    // The program starts in the frame's folder, where its dialog opens.
    const TempFile file(MakeBmp({.width = 64, .height = 48}));
    const QFileInfo frame(QString::fromStdString(file.Path()));
    const QString startedIn = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(frame.absolutePath()));
    FormPtr form = MakeForm();
    QDir::setCurrent(startedIn);
    ASSERT_NO_FATAL_FAILURE(ShowStill(*form));
    ASSERT_TRUE(WaitActive(*form));

    Typist typist(form->OpenDialog(), reinterpret_cast<HWND>(form->winId()),
                  frame.fileName().toStdWString());
    // Runs the dialog, and comes back once it is closed.
    Control<QPushButton>(*form, "Button1")->click();
    ASSERT_EQ(typist.Fault(), "");
    // Qt's own title for an open dialog, as the widget dialog has it.
    EXPECT_EQ(typist.Title(), L"Открыть");
    EXPECT_EQ(Control<QLabel>(*form, "Label17")->text(), QStringLiteral("64 >< 48"));
    EXPECT_EQ(Text(*form, "Edit1"), QDir::toNativeSeparators(frame.absoluteFilePath()));
#endif
}

} // namespace
} // namespace stereoaim::testing
