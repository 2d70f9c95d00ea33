// Repainting a full pane and moving the mouse over a 2048 x 1536 frame, at
// the scale it loads at and at the largest zoom, side by side.  The ratios
// (largest zoom / load scale) should stay near 1, and the process's peak
// memory should not grow with the zoom.
//
//   QT_QPA_PLATFORM=offscreen build/bench/paint_bench

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "RatioReporter.h"
#include "geometry/Geometry.h"
#include "platform/FramePicture.h"

namespace {

using stereoaim::FramePicture;

constexpr int FrameWidth = 2048;
constexpr int FrameHeight = 1536;
// The visible part of a pane.
constexpr QSize Viewport(496, 325);

long PeakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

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

// One picture per scale, sized as the window sizes it.
FramePicture &Picture(float scale)
{
    static std::map<float, std::unique_ptr<FramePicture>> pictures;
    auto &picture = pictures[scale];
    if (!picture) {
        static const QImage frame = Frame();
        picture = std::make_unique<FramePicture>();
        picture->SetImage(frame);
        picture->SetMapping(scale, FrameHeight);
        picture->resize(stereoaim::ScaledExtent(FrameWidth, scale),
                        stereoaim::ScaledExtent(FrameHeight, scale));
    }
    return *picture;
}

void Repaint(benchmark::State &state, float scale, const char *label)
{
    FramePicture &picture = Picture(scale);
    QImage target(Viewport, QImage::Format_RGB32);
    // The middle of the picture, as a centred aim would show it.
    const QRect exposed(QPoint(picture.width() / 2, picture.height() / 2) -
                            QPoint(Viewport.width() / 2, Viewport.height() / 2),
                        Viewport);
    for (auto _ : state) {
        picture.render(&target, QPoint(), QRegion(exposed), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(label);
    state.SetItemsProcessed(state.iterations());
}

void MouseMove(benchmark::State &state, float scale, const char *label)
{
    FramePicture &picture = Picture(scale);
    int cursorX = 0;
    int cursorY = 0;
    QObject::connect(&picture, &FramePicture::MouseMoved, &picture, [&](int x, int y) {
        cursorX = stereoaim::PixelXAt(x, scale);
        cursorY = stereoaim::PixelYAt(y, scale, FrameHeight);
    });
    int step = 0;
    for (auto _ : state) {
        const QPointF at(picture.width() / 2 + (step & 63), picture.height() / 2 + (step >> 6 & 63));
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&picture, &move);
        benchmark::DoNotOptimize(cursorX + cursorY);
        ++step;
    }
    QObject::disconnect(&picture, &FramePicture::MouseMoved, nullptr, nullptr);
    state.SetLabel(label);
}

void BM_RepaintPaneAtLoadScale(benchmark::State &state)
{
    Repaint(state, stereoaim::LoadScale(FrameWidth), "load scale");
}
void BM_RepaintPaneAtLargestZoom(benchmark::State &state)
{
    Repaint(state, LargestScale(), "largest zoom");
}
void BM_MouseMoveAtLoadScale(benchmark::State &state)
{
    MouseMove(state, stereoaim::LoadScale(FrameWidth), "load scale");
}
void BM_MouseMoveAtLargestZoom(benchmark::State &state)
{
    MouseMove(state, LargestScale(), "largest zoom");
}
BENCHMARK(BM_RepaintPaneAtLoadScale);
BENCHMARK(BM_RepaintPaneAtLargestZoom);
BENCHMARK(BM_MouseMoveAtLoadScale);
BENCHMARK(BM_MouseMoveAtLargestZoom);


} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Peak memory with the load-scale picture painted once, then with the
    // largest zoom painted as well.
    QImage target(Viewport, QImage::Format_RGB32);
    Picture(stereoaim::LoadScale(FrameWidth)).render(&target, QPoint(), QRegion(QRect({0, 0}, Viewport)));
    const long peakAtLoadScale = PeakKilobytes();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const long peakAfterZoom = PeakKilobytes();

    std::printf("largest zoom: scale %.9g, picture %d x %d\n", double(LargestScale()),
                stereoaim::ScaledExtent(FrameWidth, LargestScale()),
                stereoaim::ScaledExtent(FrameHeight, LargestScale()));
    reporter.Ratio("repaint, largest zoom / load scale", "BM_RepaintPaneAtLargestZoom",
                   "BM_RepaintPaneAtLoadScale", "goal: about 1 or less");
    reporter.Ratio("mouse move, largest zoom / load scale", "BM_MouseMoveAtLargestZoom",
                   "BM_MouseMoveAtLoadScale", "goal: about 1 or less");
    std::printf("peak memory: %ld kB at the load scale, %ld kB after the largest zoom\n",
                peakAtLoadScale, peakAfterZoom);
    benchmark::Shutdown();
    return 0;
}
