// Start-up as the user waits for it: whole processes, from the program's
// start to the first paint of its window, the window against one of the
// same size holding a label and a button (so that both load fonts and shape
// text), in alternating pairs; and, inside each process, the window's own
// time from its creation to its first paint.  Each process ends at that
// first paint.  Prints the medians, the ratios window / plain window, and
// the peak memory of each: on Qt's offscreen platform, and on a Wayland
// desktop, a headless Weston that draws with pixman, as a desktop without
// a graphics card does, which the benchmark starts and stops itself where
// there is one (not on Windows).
//
//   build/bench/startup_bench [pairs]
//
// 15 pairs unless told otherwise.  Start it in the project's folder: the
// window's file dialog lists the folder the program starts in.  (Not a
// Google Benchmark: what is timed is a process, started and waited for
// from the outside.)

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef STEREOAIM_WESTON
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ProcessProbe.h"
#include "Unit1.h"
#include "platform/Application.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Ends the process at the first paint of the widget it watches, saying how
// long after `created` that was and the most memory it had by then, in kB.
class ExitAtFirstPaint : public QObject {
public:
    ExitAtFirstPaint(QWidget *widget, Clock::time_point created) : created_(created)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Once the widget has painted itself, not before.
            static_cast<QWidget *>(watched)->removeEventFilter(this);
            QWidget *widget = static_cast<QWidget *>(watched);
            QCoreApplication::sendEvent(widget, event);
            std::printf("%.3f %ld\n", Milliseconds(Clock::now() - created_),
                        stereoaim::bench::PeakResidentKilobytes());
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    Clock::time_point created_;
};

// One process: the program's own window, or the plain one.
int ShowAndExit(bool window, int argc, char **argv)
{
    stereoaim::Application application(argc, argv);
    std::unique_ptr<QWidget> shown;
    const Clock::time_point created = Clock::now();
    if (window) {
        shown = std::make_unique<TForm1>();
    } else {
        shown = std::make_unique<QWidget>();
        shown->resize(1016, 538);
        auto *label = new QLabel(QStringLiteral("Размер кадра не более 2048 x 1536"), shown.get());
        label->move(8, 8);
        auto *button = new QPushButton(QStringLiteral("Загрузить"), shown.get());
        button->setGeometry(208, 1, 89, 25);
    }
    ExitAtFirstPaint exit(shown.get(), created);
    shown->show();
    return QApplication::exec();
}

struct Process {
    double wallMs = 0;   // start to end, as the parent saw it
    double paintMs = -1; // the window's creation to its first paint, as it said
    long peakKilobytes = 0; // as it said then
};

Process Run(const char *mode)
{
    const Clock::time_point start = Clock::now();
    const stereoaim::bench::ChildRun run = stereoaim::bench::RunThisProgram(mode);
    Process process;
    process.wallMs = Milliseconds(Clock::now() - start);
    char *rest = nullptr;
    process.paintMs = std::strtod(run.output.c_str(), &rest);
    if (!run.exitedWithZero || rest == run.output.c_str()) {
        std::fprintf(stderr, "this program %s did not paint\n", mode);
        std::exit(1);
    }
    process.peakKilobytes = std::strtol(rest, nullptr, 10);
    return process;
}

template <class Get> double Median(const std::vector<Process> &runs, Get get)
{
    std::vector<double> values;
    for (const Process &run : runs)
        values.push_back(get(run));
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pairs on the platform the environment names, and their medians.
void Measure(const char *platform, int pairs)
{
    std::vector<Process> window, plain;
    // One of each first, unmeasured: the files they read come into the cache.
    Run("--window");
    Run("--plain");
    for (int pair = 0; pair < pairs; ++pair) {
        window.push_back(Run("--window"));
        plain.push_back(Run("--plain"));
    }
    const auto wall = [](const Process &p) { return p.wallMs; };
    const auto paint = [](const Process &p) { return p.paintMs; };
    const auto peak = [](const Process &p) { return double(p.peakKilobytes); };
    std::printf("%s: start to first paint, %d alternating pairs; median ms, TForm1 | plain "
                "window\n",
                platform, pairs);
    std::printf(
        "  whole processes                %7.1f | %7.1f   ratio %.2f  (goal: at most 1.5)\n",
        Median(window, wall), Median(plain, wall), Median(window, wall) / Median(plain, wall));
    std::printf("  created to first paint         %7.1f | %7.1f   ratio %.2f%s\n",
                Median(window, paint), Median(plain, paint),
                Median(window, paint) / Median(plain, paint),
                std::strcmp(platform, "wayland") == 0 ? "  (goal: at most 1.5)" : "");
    std::printf("  peak memory, kB                %7.0f | %7.0f\n", Median(window, peak),
                Median(plain, peak));
    std::fflush(stdout);
}

#ifdef STEREOAIM_WESTON
// A headless Weston of its own, in a runtime folder of its own, for the
// Wayland runs; stopped with the object.
class Weston {
public:
    Weston()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "stereoaim-startup-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return;
        }
        folder_ = pattern;
        const std::string socket = folder_ + "/" + Socket;
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            const std::string log = "--log=" + folder_ + "/weston.log";
            const std::string sock = std::string("--socket=") + Socket;
            // Never idle, so that it never stops drawing; its output to its log.
            execlp(STEREOAIM_WESTON, STEREOAIM_WESTON, "--backend=headless-backend.so",
                   "--use-pixman", sock.c_str(), "--no-config", "--idle-time=0", "--width=1280",
                   "--height=1024", log.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        // Until its socket is there, 10 s at most.
        struct stat seen {};
        for (int tries = 0; tries < 1000 && stat(socket.c_str(), &seen) != 0; ++tries) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            usleep(10000);
        }
        ready_ = pid_ > 0 && stat(socket.c_str(), &seen) == 0;
        if (!ready_)
            std::fprintf(stderr, "Weston (%s) did not start; see %s/weston.log\n", STEREOAIM_WESTON,
                         folder_.c_str());
    }
    ~Weston()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty() && ready_) {
            unlink((folder_ + "/weston.log").c_str());
            rmdir(folder_.c_str());
        }
    }
    Weston(const Weston &) = delete;
    Weston &operator=(const Weston &) = delete;

    bool Ready() const { return ready_; }
    // What a client needs to reach it.
    void Enter() const
    {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("WAYLAND_DISPLAY", Socket, 1);
    }

private:
    static constexpr const char *Socket = "wayland-startup";
    std::string folder_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
#endif

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 &&
        (std::strcmp(argv[1], "--window") == 0 || std::strcmp(argv[1], "--plain") == 0))
        return ShowAndExit(std::strcmp(argv[1], "--window") == 0, argc, argv);

    const int pairs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Measure("offscreen", pairs);
#ifdef STEREOAIM_WESTON
    const Weston weston;
    if (!weston.Ready())
        return 1;
    weston.Enter();
    Measure("wayland", pairs);
#endif
    return 0;
}
