// Start-up as the user waits for it: whole processes, from the program's
// start to the first paint of its window, the window against one of the
// same size holding a label and a button (so that both load fonts and shape
// text), in alternating pairs; and, inside each window process, the
// window's own time from its creation to its first paint.  Each process
// ends at that first paint.  Prints the medians, the ratio window / plain
// window, and the peak memory of each.
//
//   QT_QPA_PLATFORM=offscreen build/bench/startup_bench [pairs]
//
// 15 pairs unless told otherwise.  (Not a Google Benchmark: what is timed
// is a process, started and waited for from the outside.)

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--window") == 0 || std::strcmp(argv[1], "--plain") == 0))
        return ShowAndExit(std::strcmp(argv[1], "--window") == 0, argc, argv);

    const int pairs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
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
    std::printf("start to first paint, whole processes, %d alternating pairs; median ms\n", pairs);
    std::printf("  TForm1 %7.1f | plain window %7.1f   ratio %.2f  (goal: at most 1.5)\n",
                Median(window, wall), Median(plain, wall), Median(window, wall) / Median(plain, wall));
    std::printf("  created to first paint         %7.1f | %7.1f\n", Median(window, paint),
                Median(plain, paint));
    std::printf("  peak memory, kB                %7.0f | %7.0f\n", Median(window, peak),
                Median(plain, peak));
    return 0;
}
