// Repainting a full pane and moving the mouse over a 2048 x 1536 frame, at
// the scale it loads at and at the largest zoom, side by side.  The ratios
// (largest zoom / load scale) should stay near 1, and the process's peak
// memory should not grow with the zoom.
//
// The pane arithmetic runs in a software extended type; where the compiler's
// long double is the x87 extended format, the same repaint and mouse move
// also run with the arithmetic in hardware long double, and the ratios
// (software / hardware) say what the exactness on every platform costs: at
// most 1.25.  Both count the allocations one repaint or move makes: the
// picture and the readout must add none to Qt's own.
//
//   QT_QPA_PLATFORM=offscreen build/bench/paint_bench
//
// On a busy machine add --benchmark_repetitions=9 and
// --benchmark_enable_random_interleaving=true, so that each ratio compares
// medians of runs spread over the same stretch of time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/HardwareGeometry.h"
#include "AllocationCount.h"
#include "ProcessProbe.h"
#include "RatioReporter.h"
#include "geometry/Geometry.h"
#include "platform/FramePicture.h"

namespace {

using stereoaim::FramePicture;

constexpr int FrameWidth = 2048;
constexpr int FrameHeight = 1536;
// The visible part of a pane.
constexpr QSize Viewport(496, 325);

float LargestScale()
{
    float scale = stereoaim::LoadScale(FrameWidth);
    for (float next = stereoaim::ZoomInScale(scale); next != scale;
         next = stereoaim::ZoomInScale(scale))
        scale = next;
    return scale;
}

QImage Frame()
{
    QImage image(FrameWidth, FrameHeight, QImage::Format_RGB32);
    for (int y = 0; y < FrameHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < FrameWidth; ++x)
            line[x] = qRgb(x * 7 & 255, y * 3 & 255, (x ^ y) & 255);
    }
    return image;
}

// The picture as it would be with the arithmetic in hardware long double:
// nothing to gain from working the image's bands out ahead, so each paint
// maps its exposed columns and rows directly, as the picture did before.
class HardwarePicture : public QWidget {
public:
    HardwarePicture(const QImage &image, float scale) : image_(image), scale_(scale) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QRect exposed = event->rect() & rect();
        const auto width = static_cast<std::size_t>(exposed.width());
        const auto height = static_cast<std::size_t>(exposed.height());
        columns_.resize(std::max(columns_.size(), width));
        rows_.resize(std::max(rows_.size(), height));
        for (std::size_t i = 0; i < width; ++i)
            columns_[i] = std::clamp(
                stereoaim::hardware::ShownColumnAt(exposed.left() + int(i), scale_) - 1, 0,
                image_.width() - 1);
        for (std::size_t j = 0; j < height; ++j)
            rows_[j] = std::clamp(image_.height() - stereoaim::hardware::ShownRowAt(
                                                        exposed.top() + int(j), scale_, FrameHeight),
                                  0, image_.height() - 1);
        if (tile_.width() < exposed.width() || tile_.height() < exposed.height())
            tile_ = QImage(exposed.size(), QImage::Format_RGB32);
        for (std::size_t j = 0; j < height; ++j) {
            auto *target = reinterpret_cast<QRgb *>(tile_.scanLine(int(j)));
            if (j > 0 && rows_[j] == rows_[j - 1]) {
                const auto *above = reinterpret_cast<const QRgb *>(tile_.constScanLine(int(j) - 1));
                std::copy(above, above + width, target);
                continue;
            }
            const auto *source = reinterpret_cast<const QRgb *>(image_.constScanLine(rows_[j]));
            for (std::size_t i = 0; i < width; ++i)
                target[i] = source[columns_[i]];
        }
        QPainter painter(this);
        painter.drawImage(exposed.topLeft(), tile_, QRect(QPoint(), exposed.size()));
    }

private:
    QImage image_;
    float scale_;
    std::vector<int> columns_;
    std::vector<int> rows_;
    QImage tile_;
};

// One picture per scale and arithmetic, sized as the window sizes it.
QWidget &Picture(float scale, bool hardware = false)
{
    static std::map<std::pair<float, bool>, std::unique_ptr<QWidget>> pictures;
    static const QImage frame = Frame();
    auto &picture = pictures[{scale, hardware}];
    if (!picture) {
        if (hardware) {
            picture = std::make_unique<HardwarePicture>(frame, scale);
        } else {
            auto made = std::make_unique<FramePicture>();
            made->SetImage(frame);
            made->SetMapping(scale, FrameHeight);
            picture = std::move(made);
        }
        picture->resize(stereoaim::ScaledExtent(FrameWidth, scale),
                        stereoaim::ScaledExtent(FrameHeight, scale));
    }
    return *picture;
}

void Repaint(benchmark::State &state, QWidget &picture, const char *label)
{
    QImage target(Viewport, QImage::Format_RGB32);
    // The middle of the picture, as a centred aim would show it.
    const QRect exposed(QPoint(picture.width() / 2, picture.height() / 2) -
                            QPoint(Viewport.width() / 2, Viewport.height() / 2),
                        Viewport);
    // The first paint may size what later paints reuse.
    picture.render(&target, QPoint(), QRegion(exposed), QWidget::DrawChildren);
    const long before = stereoaim::bench::AllocationCount();
    for (auto _ : state) {
        picture.render(&target, QPoint(), QRegion(exposed), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["allocations"] = benchmark::Counter(
        double(stereoaim::bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations());
}

// The cursor readout of a mouse move, as the window's handler works it out.
struct Readout {
    std::int32_t (*x)(std::int32_t, float);
    std::int32_t (*y)(std::int32_t, float, std::int32_t);
};
constexpr Readout ExtendedReadout{stereoaim::PixelXAt, stereoaim::PixelYAt};
constexpr Readout HardwareReadout{stereoaim::hardware::PixelXAt, stereoaim::hardware::PixelYAt};

void MouseMove(benchmark::State &state, float scale, const char *label,
               Readout readout = ExtendedReadout)
{
    auto &picture = static_cast<FramePicture &>(Picture(scale));
    int cursorX = 0;
    int cursorY = 0;
    QObject::connect(&picture, &FramePicture::MouseMoved, &picture, [&](int x, int y) {
        cursorX = readout.x(x, scale);
        cursorY = readout.y(y, scale, FrameHeight);
    });
    int step = 0;
    const long before = stereoaim::bench::AllocationCount();
    for (auto _ : state) {
        const QPointF at(picture.width() / 2 + (step & 63), picture.height() / 2 + (step >> 6 & 63));
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picture, &move);
        benchmark::DoNotOptimize(cursorX + cursorY);
        ++step;
    }
    state.counters["allocations"] = benchmark::Counter(
        double(stereoaim::bench::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    QObject::disconnect(&picture, &FramePicture::MouseMoved, nullptr, nullptr);
    state.SetLabel(label);
}

void BM_RepaintPaneAtLoadScale(benchmark::State &state)
{
    Repaint(state, Picture(stereoaim::LoadScale(FrameWidth)), "load scale");
}
void BM_RepaintPaneAtLargestZoom(benchmark::State &state)
{
    Repaint(state, Picture(LargestScale()), "largest zoom");
}
void BM_RepaintPaneAtLoadScaleHardware(benchmark::State &state)
{
    Repaint(state, Picture(stereoaim::LoadScale(FrameWidth), true),
            "load scale, hardware long double");
}
void BM_MouseMoveAtLoadScale(benchmark::State &state)
{
    MouseMove(state, stereoaim::LoadScale(FrameWidth), "load scale");
}
void BM_MouseMoveAtLargestZoom(benchmark::State &state)
{
    MouseMove(state, LargestScale(), "largest zoom");
}
void BM_MouseMoveAtLoadScaleHardware(benchmark::State &state)
{
    MouseMove(state, stereoaim::LoadScale(FrameWidth), "load scale, hardware long double",
              HardwareReadout);
}
// Each baseline beside what it is the baseline of; the hardware ones only
// where long double is the extended format, since elsewhere they would not
// compute the same thing.
void RegisterBenchmarks()
{
    const bool hardware = stereoaim::hardware::IsExtended;
    benchmark::RegisterBenchmark("BM_RepaintPaneAtLoadScale", BM_RepaintPaneAtLoadScale);
    if (hardware)
        benchmark::RegisterBenchmark("BM_RepaintPaneAtLoadScaleHardware",
                                     BM_RepaintPaneAtLoadScaleHardware);
    benchmark::RegisterBenchmark("BM_RepaintPaneAtLargestZoom", BM_RepaintPaneAtLargestZoom);
    benchmark::RegisterBenchmark("BM_MouseMoveAtLoadScale", BM_MouseMoveAtLoadScale);
    if (hardware)
        benchmark::RegisterBenchmark("BM_MouseMoveAtLoadScaleHardware",
                                     BM_MouseMoveAtLoadScaleHardware);
    benchmark::RegisterBenchmark("BM_MouseMoveAtLargestZoom", BM_MouseMoveAtLargestZoom);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterBenchmarks();

    // Peak memory with the load-scale picture painted once, then with the
    // largest zoom painted as well.
    QImage target(Viewport, QImage::Format_RGB32);
    Picture(stereoaim::LoadScale(FrameWidth)).render(&target, QPoint(), QRegion(QRect({0, 0}, Viewport)));
    const long peakAtLoadScale = stereoaim::bench::PeakResidentKilobytes();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const long peakAfterZoom = stereoaim::bench::PeakResidentKilobytes();

    std::printf("largest zoom: scale %.9g, picture %d x %d\n", double(LargestScale()),
                stereoaim::ScaledExtent(FrameWidth, LargestScale()),
                stereoaim::ScaledExtent(FrameHeight, LargestScale()));
    reporter.Ratio("repaint, largest zoom / load scale", "BM_RepaintPaneAtLargestZoom",
                   "BM_RepaintPaneAtLoadScale", "goal: about 1 or less");
    reporter.Ratio("mouse move, largest zoom / load scale", "BM_MouseMoveAtLargestZoom",
                   "BM_MouseMoveAtLoadScale", "goal: about 1 or less");
    reporter.Ratio("repaint, extended / hardware long double", "BM_RepaintPaneAtLoadScale",
                   "BM_RepaintPaneAtLoadScaleHardware", "goal: at most 1.25");
    reporter.Ratio("mouse move, extended / hardware long double", "BM_MouseMoveAtLoadScale",
                   "BM_MouseMoveAtLoadScaleHardware", "goal: at most 1.25");
    std::printf("peak memory: %ld kB at the load scale, %ld kB after the largest zoom\n",
                peakAtLoadScale, peakAfterZoom);
    benchmark::Shutdown();
    return 0;
}
