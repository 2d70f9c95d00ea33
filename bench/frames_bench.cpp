// A 2048 x 1536 frame file read into a sample store, side by side in one
// run with the floor of that work (one bulk read of the bytes, one
// sequential write of the store region) and with Qt's own QImageReader
// decode of the same file; the whole load (samples and the picture built
// from them) against that decode; and a PNG of the same frame through our
// decoder path and through Qt alone.
// The ratios are printed at the end.
//
//   build/bench/frames_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FrameImage.h"
#include "RatioReporter.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/SampleStore.h"
#include "platform/QtPictureDecoder.h"
#include "support/BmpBuilder.h"

namespace {

using namespace stereoaim;

std::vector<std::uint8_t> PngOf(const std::vector<std::uint8_t> &bmp)
{
    QImage image;
    image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

struct Fixture {
    std::vector<std::uint8_t> bmp =
        testing::MakeBmp(testing::BmpLayout{.width = 2048, .height = 1536});
    testing::TempFile bmpFile{bmp};
    testing::TempFile pngFile{PngOf(bmp), ".png"};
    SampleStore store;
    QtPictureDecoder decoder;
};

Fixture &Shared()
{
    static const auto fixture = std::make_unique<Fixture>();
    return *fixture;
}

void Floor(benchmark::State &state)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        FileByteSource source(f.bmpFile.Path());
        std::vector<std::uint8_t> bytes(54 + SampleStore::Count);
        const std::size_t got = ReadFully(source, bytes);
        std::int32_t *out = f.store.Data();
        const std::uint8_t *in = bytes.data() + 54;
        for (std::size_t i = 0; i + 54 < got; ++i)
            out[i] = in[i];
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

void ReadFrameBmp(benchmark::State &state)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        if (!ReadFrameFile(f.bmpFile.Path(), f.store, 2048, 1536, &f.decoder).Loaded())
            state.SkipWithError("the frame did not load");
        benchmark::ClobberMemory();
    }
}

void LoadFrameBmp(benchmark::State &state)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        FramePixels pixels;
        if (!ReadFrameFile(f.bmpFile.Path(), f.store, 2048, 1536, &f.decoder, &pixels).Loaded())
            state.SkipWithError("the frame did not load");
        QImage picture = FrameImage(std::move(pixels));
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void QtDecode(benchmark::State &state, const std::string &path)
{
    for (auto _ : state) {
        QImageReader reader(QString::fromStdString(path));
        reader.setDecideFormatFromContent(true);
        QImage image = reader.read();
        if (image.isNull())
            state.SkipWithError("Qt could not read the file");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void QtDecodeBmp(benchmark::State &state) { QtDecode(state, Shared().bmpFile.Path()); }
void QtDecodePng(benchmark::State &state) { QtDecode(state, Shared().pngFile.Path()); }

void ReadFramePng(benchmark::State &state)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        if (!ReadFrameFile(f.pngFile.Path(), f.store, 2048, 1536, &f.decoder).Loaded())
            state.SkipWithError("the frame did not load");
        benchmark::ClobberMemory();
    }
}

BENCHMARK(Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFrameBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(QtDecodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFrameBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(QtDecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFramePng)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratio("reader / floor", "ReadFrameBmp", "Floor", "goal: at most 2.5");
    reporter.Ratio("reader / Qt decode", "ReadFrameBmp", "QtDecodeBmp", "goal: below 1");
    reporter.Ratio("whole load / Qt decode", "LoadFrameBmp", "QtDecodeBmp", "for information");
    reporter.Ratio("PNG through reader / Qt alone", "ReadFramePng", "QtDecodePng",
                   "cost of the samples over Qt's decode");
    benchmark::Shutdown();
    return 0;
}
