// Loading a frame as the user waits for it: in the real window, through its
// «Загрузить» handler and file dialog, timed from the dialog's accept to the
// picture painted in the pane; against a Qt viewer in the same run, which
// answers the same dialog and then reads the file with QImageReader, makes
// it a QPixmap and paints it into a QLabel of the pane's size.  (The label
// shows the top-left of the pixmap unscaled, the cheapest paint Qt has, so
// the baseline is a fast one.)
//
// Each round makes a fresh window and a fresh viewer, times the creation to
// the first paint, the first load of each side, and then loads that go to
// the two sides in turn, each loading the file its side did not show last:
// two different 2048 x 1536 pictures, as 24-bit BMPs (a synthetic pattern)
// and two photographs as PNGs and as JPEGs.  Rounds of the window and of the
// viewer are interleaved.  Besides the times it counts the minor page
// faults of each load: memory the system makes real one page at a time
// while the user waits.  Each load comes half a second after the paint
// before it, the least a person needs to choose a file, so that what the
// window or the viewer does meanwhile is neither counted against it nor
// hidden.
//
// The photographs are two of those that Debian's mate-backgrounds package
// ships (Photographs.h), saved by Qt as PNG and as JPEG of quality 92.  A
// PNG or JPEG load is also held to the format's decode alone: the decoder
// the window uses, from the file in memory into memory, nothing else; a PNG
// load to libpng's own decode too, which the window leaves the common PNG
// files to only when they are amiss.  The window decodes into the picture
// it does not show, so the memory a load writes was last written two loads
// before and has left the processor's caches since; the decode alone
// writes into one of two rooms in turn for the same reason.
//
//   QT_QPA_PLATFORM=offscreen build/bench/load_bench
//
// Five rounds of each by default (--benchmark_repetitions=N for another
// number).  The summary at the end gives the ratios window / viewer and
// window / decode, and for PNG window / libpng.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QtGui/qtestsupport_gui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Photographs.h"
#include "ProcessProbe.h"
#include "RatioReporter.h"
#include "Unit1.h"
#include "decoder/PngDecoder.h"
#include "decoder/QtPictureDecoder.h"
#include "frames/FormatDetection.h"
#include "frames/PictureDecoder.h"
#include "support/BmpBuilder.h"
#include "support/DialogChoice.h"

namespace {

using Clock = std::chrono::steady_clock;
using stereoaim::testing::BmpLayout;
using stereoaim::testing::TempFile;

constexpr int FrameWidth = 2048;
constexpr int FrameHeight = 1536;
// The visible part of a pane, and so the viewer's label.
constexpr QSize PaneSize(496, 325);
// Loads after the first of each side, in one round.
constexpr int LaterLoads = 10;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Tells whether a widget has had a paint event since the last Reset().
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    void Reset() { painted_ = false; }
    bool Painted() const { return painted_; }

    // Runs the event loop until the widget has been painted, and the pass
    // that painted it is over.
    void Wait() const
    {
        while (!painted_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    bool painted_ = false;
};

// A plain Qt viewer with two panes, as much of one as a load needs.
class Viewer : public QWidget {
public:
    Viewer()
    {
        resize(1016, 538);
        dialog_ = new QFileDialog(this);
        dialog_->setFileMode(QFileDialog::ExistingFile);
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        for (int side = 0; side < 2; ++side) {
            buttons_[side] = new QPushButton(QStringLiteral("Open"), this);
            buttons_[side]->setGeometry(208 + side * 496, 1, 89, 25);
            labels_[side] = new QLabel(this);
            labels_[side]->setGeometry(side * 504, 30, PaneSize.width(), PaneSize.height());
            connect(buttons_[side], &QPushButton::clicked, this, [this, side] { Open(side); });
        }
    }

    QFileDialog *Dialog() const { return dialog_; }
    QPushButton *Button(int side) const { return buttons_[side]; }
    QLabel *Label(int side) const { return labels_[side]; }

private:
    void Open(int side)
    {
        if (dialog_->exec() != QDialog::Accepted)
            return;
        QImageReader reader(dialog_->selectedFiles().value(0));
        const QImage image = reader.read();
        if (image.isNull())
            std::fprintf(stderr, "the viewer could not read the file\n");
        labels_[side]->setPixmap(QPixmap::fromImage(image));
    }

    QFileDialog *dialog_;
    QPushButton *buttons_[2];
    QLabel *labels_[2];
};

// The window or the viewer, seen the same way: a dialog, a button and a
// picture for each side.  It goes where no frame of it is in flight.
struct Subject {
    Subject() = default;
    Subject(Subject &&) = default;
    Subject &operator=(Subject &&) = delete;
    Subject(const Subject &) = delete;
    Subject &operator=(const Subject &) = delete;
    ~Subject()
    {
        if (QWidget *shown = window.get())
            stereoaim::testing::CloseBetweenFrames(*shown, [shown] { shown->hide(); });
    }

    std::unique_ptr<QWidget> window;
    QFileDialog *dialog = nullptr;
    QAbstractButton *buttons[2] = {};
    QWidget *pictures[2] = {};
};

Subject MakeWindow()
{
    Subject subject;
    subject.window = std::make_unique<TForm1>();
    QWidget &form = *subject.window;
    subject.buttons[0] = form.findChild<QAbstractButton *>(QStringLiteral("Button1"));
    subject.buttons[1] = form.findChild<QAbstractButton *>(QStringLiteral("Button2"));
    subject.pictures[0] = form.findChild<QWidget *>(QStringLiteral("Image1"));
    subject.pictures[1] = form.findChild<QWidget *>(QStringLiteral("Image2"));
    return subject;
}

Subject MakeViewer()
{
    auto viewer = std::make_unique<Viewer>();
    Subject subject;
    subject.dialog = viewer->Dialog();
    for (int side = 0; side < 2; ++side) {
        subject.buttons[side] = viewer->Button(side);
        subject.pictures[side] = viewer->Label(side);
    }
    subject.window = std::move(viewer);
    return subject;
}

struct Load {
    double ms = 0;
    long faults = 0;
    // From the press of the button to the dialog shown.
    double dialogMs = 0;
};

// One load as the user makes it: the side's button, the file chosen in the
// dialog; from the accept until the event loop has painted the picture.
// The least time from a paint to the accept of the next file dialog: a
// person has to look, find the button, click it, and pick a file.  The
// window and the viewer both go on with their own work meanwhile.
constexpr std::chrono::milliseconds UserReaction{500};

void ReactAsAPerson()
{
    const Clock::time_point ready = Clock::now() + UserReaction;
    while (Clock::now() < ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Load TimedLoad(Subject &subject, int side, const std::string &path)
{
    ReactAsAPerson();
    // The window makes its dialog once it has painted; half a second on,
    // it has one.
    if (subject.dialog == nullptr)
        subject.dialog = subject.window->findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    if (subject.dialog == nullptr) {
        std::fprintf(stderr, "the window has no file dialog half a second after it showed\n");
        std::exit(1);
    }
    PaintWatch watch(subject.pictures[side]);
    Clock::time_point accepted;
    Clock::time_point shown;
    long faults = 0;
    stereoaim::testing::ChooseWhenShown(
        subject.dialog, QString::fromStdString(path),
        [&] {
            faults = stereoaim::bench::SoftPageFaults();
            accepted = Clock::now();
        },
        [&] {
            (void)QTest::qWaitForWindowExposed(subject.dialog->windowHandle(), 5000);
            shown = Clock::now();
        });
    const Clock::time_point pressed = Clock::now();
    subject.buttons[side]->click();
    // Paints before the load ended showed the picture before it.
    watch.Reset();
    watch.Wait();
    return {Milliseconds(Clock::now() - accepted), stereoaim::bench::SoftPageFaults() - faults,
            Milliseconds(shown - pressed)};
}

struct Round {
    double startupMs = 0;
    Load first[2];
    std::vector<Load> later;
    // The decode alone of each file the window loaded, right after its load;
    // for PNG also libpng's own decode of it, every row through libpng.
    std::vector<double> decodeMs;
    std::vector<double> libpngMs;
};

struct Pair {
    TempFile a;
    TempFile b;
    // The files' bytes, for the decode alone; empty for a format the window
    // reads without a decoder.
    std::vector<std::uint8_t> bytesA, bytesB;
    Pair(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
         const char *suffix, bool decoded = true)
        : a(first, suffix), b(second, suffix)
    {
        if (decoded) {
            bytesA.assign(first.begin(), first.end());
            bytesB.assign(second.begin(), second.end());
        }
    }
    const std::vector<std::uint8_t> &Bytes(const std::string &path) const
    {
        return path == a.Path() ? bytesA : bytesB;
    }
};

// The room of a picture that a decode alone writes into.  The window's
// decoder and libpng each have two, which they write in turn, as a load
// writes into the picture not shown: two loads before.
enum class Decoder { Window, Libpng };

std::uint32_t *NextRoom(Decoder decoder)
{
    struct Rooms {
        std::vector<std::uint32_t> room[2] = {
            std::vector<std::uint32_t>(stereoaim::FramePixels::Capacity),
            std::vector<std::uint32_t>(stereoaim::FramePixels::Capacity)};
        int last = 1;
    };
    static Rooms rooms[2];
    Rooms &own = rooms[static_cast<int>(decoder)];
    own.last = 1 - own.last;
    return own.room[own.last].data();
}

// The decode alone of a file in memory: the decoder the window's loads
// use, into memory kept from decode to decode and into the room of a
// picture, as theirs do.  In ms.
double DecodeAlone(const std::vector<std::uint8_t> &file)
{
    static stereoaim::QtPictureDecoder decoder;
    static stereoaim::DecodedPicture picture;
    picture.picture = NextRoom(Decoder::Window);
    const stereoaim::PictureFormat format = stereoaim::DetectFormat(file.data(), file.size());
    const Clock::time_point start = Clock::now();
    const stereoaim::DecodeStatus status =
        decoder.Decode(format, file, FrameWidth, FrameHeight, picture);
    const double ms = Milliseconds(Clock::now() - start);
    if (status != stereoaim::DecodeStatus::Decoded)
        std::fprintf(stderr, "the decoder could not read a file\n");
    return ms;
}

// libpng's own decode of a PNG in memory into the room of a picture, the
// common files included, which the window decodes without it.  In ms.
double LibpngAlone(const std::vector<std::uint8_t> &file)
{
    static stereoaim::DecodedPicture picture;
    picture.picture = NextRoom(Decoder::Libpng);
    const Clock::time_point start = Clock::now();
    const stereoaim::DecodeStatus status =
        stereoaim::DecodePngWithLibpng(file, FrameWidth, FrameHeight, picture);
    const double ms = Milliseconds(Clock::now() - start);
    if (status != stereoaim::DecodeStatus::Decoded)
        std::fprintf(stderr, "libpng could not read a file\n");
    return ms;
}

// Shows a fresh window or viewer and waits for its first paint.  The time
// to it.
double ShowAsUserSeesIt(Subject &subject, Clock::time_point start)
{
    PaintWatch shown(subject.window.get());
    subject.window->show();
    shown.Wait();
    return Milliseconds(Clock::now() - start);
}

// A fresh window or viewer: created, shown and painted, then a first load
// on each side and LaterLoads more, alternating sides and files.
Round RunRound(Subject (*make)(), const Pair &files)
{
    Round round;
    const Clock::time_point start = Clock::now();
    Subject subject = make();
    round.startupMs = ShowAsUserSeesIt(subject, start);

    // The window's loads of a decoded format are each followed by the
    // decode alone of the same file, so that the two meet the machine in
    // the same state.
    const bool decodes = make == MakeWindow && !files.bytesA.empty();
    auto load = [&](int side, const std::string &path) {
        const Load timed = TimedLoad(subject, side, path);
        if (decodes) {
            const std::vector<std::uint8_t> &file = files.Bytes(path);
            round.decodeMs.push_back(DecodeAlone(file));
            if (stereoaim::DetectFormat(file.data(), file.size()) == stereoaim::PictureFormat::Png)
                round.libpngMs.push_back(LibpngAlone(file));
        }
        return timed;
    };
    const std::string *last[2] = {&files.a.Path(), &files.b.Path()};
    round.first[0] = load(0, *last[0]);
    round.first[1] = load(1, *last[1]);
    for (int i = 0; i < LaterLoads; ++i) {
        const int side = i % 2;
        last[side] = last[side] == &files.a.Path() ? &files.b.Path() : &files.a.Path();
        round.later.push_back(load(side, *last[side]));
    }
    return round;
}

// Two different pictures of one size.
std::vector<std::uint8_t> Picture(int variant)
{
    BmpLayout layout{.width = FrameWidth, .height = FrameHeight};
    layout.pixel = [variant](std::int32_t x, std::int32_t y) {
        return stereoaim::testing::PatternPixel(x + 3 * variant, y + variant);
    };
    return stereoaim::testing::MakeBmp(layout);
}

// A photograph at the frame size; without it the benchmark cannot run.
QImage Photograph(int variant)
{
    QImage image = stereoaim::bench::Photograph(variant);
    if (image.isNull())
        std::exit(1);
    return image;
}

using stereoaim::bench::Encode;

// The pictures as BMPs, and the photographs as PNGs and JPEGs, written once.
struct Files {
    Pair bmp{Picture(0), Picture(1), ".bmp", false};
    QImage photographs[2] = {Photograph(0), Photograph(1)};
    Pair png{Encode(photographs[0], "PNG", -1), Encode(photographs[1], "PNG", -1), ".png"};
    Pair jpeg{Encode(photographs[0], "JPEG", 92), Encode(photographs[1], "JPEG", 92), ".jpg"};
};

const Files &Shared()
{
    static const auto files = std::make_unique<Files>();
    return *files;
}

// Every round of each benchmark, for the summary.
std::map<std::string, std::vector<Round>> &Recorded()
{
    static std::map<std::string, std::vector<Round>> rounds;
    return rounds;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration is one round; its time is that of the round's later loads,
// and the first loads and the faults go into counters.
void Rounds(benchmark::State &state, const char *name, Subject (*make)(), const Pair &files)
{
    for (auto _ : state) {
        const Round round = RunRound(make, files);
        double later = 0;
        long laterFaults = 0;
        for (const Load &load : round.later) {
            later += load.ms;
            laterFaults += load.faults;
        }
        state.SetIterationTime(later / 1000 / LaterLoads);
        state.counters["first_ms"] = (round.first[0].ms + round.first[1].ms) / 2;
        state.counters["first_faults"] = double(round.first[0].faults + round.first[1].faults) / 2;
        state.counters["later_faults"] = double(laterFaults) / LaterLoads;
        state.counters["startup_ms"] = round.startupMs;
        Recorded()[name].push_back(round);
    }
}

void BmpWindow(benchmark::State &state)
{
    Rounds(state, "BmpWindow", MakeWindow, Shared().bmp);
}
void BmpViewer(benchmark::State &state)
{
    Rounds(state, "BmpViewer", MakeViewer, Shared().bmp);
}
void PngWindow(benchmark::State &state)
{
    Rounds(state, "PngWindow", MakeWindow, Shared().png);
}
void PngViewer(benchmark::State &state)
{
    Rounds(state, "PngViewer", MakeViewer, Shared().png);
}
void JpegWindow(benchmark::State &state)
{
    Rounds(state, "JpegWindow", MakeWindow, Shared().jpeg);
}
void JpegViewer(benchmark::State &state)
{
    Rounds(state, "JpegViewer", MakeViewer, Shared().jpeg);
}

#define LOAD_BENCHMARK(name)                                                                       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)

LOAD_BENCHMARK(BmpWindow);
LOAD_BENCHMARK(BmpViewer);
LOAD_BENCHMARK(PngWindow);
LOAD_BENCHMARK(PngViewer);
LOAD_BENCHMARK(JpegWindow);
LOAD_BENCHMARK(JpegViewer);

struct Figures {
    std::vector<double> first, later, startup, decode, libpng;
    std::vector<double> firstFaults, laterFaults;
    // The first dialog of each window: the press to the dialog shown, and
    // that with the load after it.
    std::vector<double> firstDialog, firstThroughDialog;
};

Figures Collect(const std::string &name)
{
    Figures figures;
    for (const auto &[run, rounds] : Recorded()) {
        if (run != name)
            continue;
        for (const Round &round : rounds) {
            figures.startup.push_back(round.startupMs);
            figures.decode.insert(figures.decode.end(), round.decodeMs.begin(),
                                  round.decodeMs.end());
            figures.libpng.insert(figures.libpng.end(), round.libpngMs.begin(),
                                  round.libpngMs.end());
            for (const Load &load : round.first) {
                figures.first.push_back(load.ms);
                figures.firstFaults.push_back(double(load.faults));
            }
            figures.firstDialog.push_back(round.first[0].dialogMs);
            figures.firstThroughDialog.push_back(round.first[0].dialogMs + round.first[0].ms);
            for (const Load &load : round.later) {
                figures.later.push_back(load.ms);
                figures.laterFaults.push_back(double(load.faults));
            }
        }
    }
    return figures;
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5)];
}

double Max(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The figures of one format; `decodeGoal` where it has a decode alone to
// compare with.
void Summary(const char *format, const std::string &window, const std::string &viewer,
             const char *goal, const char *decodeGoal = nullptr)
{
    const Figures w = Collect(window), v = Collect(viewer);
    if (w.later.empty() || v.later.empty())
        return;
    const double decodeMs = Median(w.decode);
    std::printf("\n%s, 2048 x 1536, in %zu rounds; times in ms, window | viewer\n", format,
                w.startup.size());
    std::printf("  first load of a side, median   %7.1f | %7.1f   ratio %.2f  (%s)\n",
                Median(w.first), Median(v.first), Median(w.first) / Median(v.first), goal);
    std::printf("  later loads, median            %7.1f | %7.1f   ratio %.2f  (%s)\n",
                Median(w.later), Median(v.later), Median(w.later) / Median(v.later), goal);
    if (decodeGoal != nullptr && decodeMs > 0) {
        std::printf("  the decode alone, median       %7.1f\n", decodeMs);
        std::printf("  window / decode alone          first %.2f, later %.2f  (%s)\n",
                    Median(w.first) / decodeMs, Median(w.later) / decodeMs, decodeGoal);
    }
    if (const double libpngMs = Median(w.libpng); decodeGoal != nullptr && libpngMs > 0) {
        std::printf("  libpng's decode alone, median  %7.1f\n", libpngMs);
        std::printf("  window / libpng's decode alone first %.2f, later %.2f  (%s)\n",
                    Median(w.first) / libpngMs, Median(w.later) / libpngMs, decodeGoal);
    }
    std::printf("  first / later loads, window    %7.2f\n", Median(w.first) / Median(w.later));
    std::printf("  later loads, 10th to 90th pct  %.1f..%.1f | %.1f..%.1f\n",
                Percentile(w.later, 0.1), Percentile(w.later, 0.9), Percentile(v.later, 0.1),
                Percentile(v.later, 0.9));
    std::printf("  later loads, slowest / median  %7.2f | %7.2f   (goal: at most 2)\n",
                Max(w.later) / Median(w.later), Max(v.later) / Median(v.later));
    std::printf("  minor page faults per load     first %.0f | %.0f, later %.0f | %.0f\n",
                Median(w.firstFaults), Median(v.firstFaults), Median(w.laterFaults),
                Median(v.laterFaults));
    std::printf("  created to first paint, median %7.1f | %7.1f\n", Median(w.startup),
                Median(v.startup));
    std::printf("  first dialog, press to shown   %7.1f | %7.1f\n", Median(w.firstDialog),
                Median(v.firstDialog));
    std::printf("  first load through the dialog  %7.1f | %7.1f   (press to shown, accept to "
                "painted)\n",
                Median(w.firstThroughDialog), Median(v.firstThroughDialog));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);

    // Five interleaved rounds unless the command line says otherwise: later
    // flags win.
    std::vector<char *> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    // The first loads of this process, where the memory the loads use is
    // met for the first time, for the window and then the viewer; and what
    // the window holds once each side shows a frame.
    const Files &files = Shared();
    const long withoutWindow = stereoaim::bench::ResidentKilobytes();
    double firstBmpOfProcess = 0;
    for (Subject (*make)() : {MakeWindow, MakeViewer}) {
        Subject subject = make();
        ShowAsUserSeesIt(subject, Clock::now());
        const char *who = make == MakeWindow ? "window" : "viewer";
        auto twoLoads = [&](const char *what, const std::string &first, const std::string &second) {
            const Load one = TimedLoad(subject, 0, first);
            const Load other = TimedLoad(subject, 1, second);
            std::printf("first %s loads of this process, %s: %.1f ms (%ld page faults), "
                        "%.1f ms (%ld); the dialog shown %.1f ms, %.1f ms after the press\n",
                        what, who, one.ms, one.faults, other.ms, other.faults, one.dialogMs,
                        other.dialogMs);
            return one;
        };
        const Load left = twoLoads("BMP (left, right)", files.bmp.a.Path(), files.bmp.b.Path());
        if (make == MakeWindow) {
            firstBmpOfProcess = left.ms;
            std::printf("memory of the process: %ld kB resident without the window, %ld kB with "
                        "it and a frame on each side, %ld kB at the peak\n",
                        withoutWindow, stereoaim::bench::ResidentKilobytes(),
                        stereoaim::bench::PeakResidentKilobytes());
        }
        twoLoads("PNG and JPEG", files.png.a.Path(), files.jpeg.a.Path());
        if (make == MakeWindow)
            std::printf("memory of the process: %ld kB at the peak after a PNG and a JPEG\n",
                        stereoaim::bench::PeakResidentKilobytes());
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Summary("BMP, 24-bit", "BmpWindow", "BmpViewer", "goal: at most 0.75");
    if (const Figures bmp = Collect("BmpWindow"); !bmp.later.empty())
        std::printf("  first load of the process / later loads, window %.2f  (goal: at most "
                    "1.10)\n",
                    firstBmpOfProcess / Median(bmp.later));
    Summary("PNG of the photographs", "PngWindow", "PngViewer", "goal: at most 0.50",
            "goal: at most 1.10");
    Summary("JPEG of the photographs", "JpegWindow", "JpegViewer", "goal: at most 1.05",
            "goal: at most 1.10");
    benchmark::Shutdown();
    return 0;
}
