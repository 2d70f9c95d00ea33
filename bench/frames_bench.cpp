// The frame reader in a loop over memory that is already made real, side by
// side in one run with its baselines.  These are figures of the reader's own
// work, not of what a user waits for: load_bench times the load in the
// window, from the dialog to the picture painted, against a Qt viewer.
//
// - the reader on a 2048 x 1536 24-bit BMP (samples only) against the floor
//   of that work: one bulk read of the file's bytes and one sequential
//   write of the store region;
// - the reader on a JPEG and on a PNG of the same picture, decoded, against
//   Qt's own QImageReader decode of that file: what the samples and the
//   checks add to a decode.
//
// Each benchmark also reports its fastest repetition, which the ratios at
// the end compare:
//
//   QT_QPA_PLATFORM=offscreen build/bench/frames_bench --benchmark_repetitions=10

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RatioReporter.h"
#include "decoder/QtPictureDecoder.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/LoadMemory.h"
#include "frames/SampleStore.h"
#include "support/BmpBuilder.h"

namespace {

using namespace stereoaim;

std::vector<std::uint8_t> Encoded(const std::vector<std::uint8_t> &bmp, const char *format)
{
    QImage image;
    image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return {data.begin(), data.end()};
}

struct Fixture {
    std::vector<std::uint8_t> bmp =
        testing::MakeBmp(testing::BmpLayout{.width = 2048, .height = 1536});
    testing::TempFile bmpFile{bmp};
    testing::TempFile pngFile{Encoded(bmp, "PNG"), ".png"};
    testing::TempFile jpegFile{Encoded(bmp, "JPEG"), ".jpg"};
    SampleStore store;
    QtPictureDecoder decoder;
    // Kept from read to read, as the window keeps it; the samples are
    // stored within each read.
    LoadMemory memory;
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

void Read(benchmark::State &state, const std::string &path)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        if (!ReadFrameFile(path, f.store, 2048, 1536, &f.decoder, nullptr, &f.memory).Loaded())
            state.SkipWithError("the frame did not load");
        benchmark::ClobberMemory();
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

void ReadFrameBmp(benchmark::State &state) { Read(state, Shared().bmpFile.Path()); }
void ReadFrameJpeg(benchmark::State &state) { Read(state, Shared().jpegFile.Path()); }
void QtDecodeJpeg(benchmark::State &state) { QtDecode(state, Shared().jpegFile.Path()); }
void ReadFramePng(benchmark::State &state) { Read(state, Shared().pngFile.Path()); }
void QtDecodePng(benchmark::State &state) { QtDecode(state, Shared().pngFile.Path()); }

#define FRAME_BENCHMARK(name)                                                                      \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", FastestRepetition)

FRAME_BENCHMARK(Floor);
FRAME_BENCHMARK(ReadFrameBmp);
FRAME_BENCHMARK(QtDecodeJpeg);
FRAME_BENCHMARK(ReadFrameJpeg);
FRAME_BENCHMARK(QtDecodePng);
FRAME_BENCHMARK(ReadFramePng);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratio("reader / floor", "ReadFrameBmp", "Floor", "goal: at most 2.5");
    reporter.Ratio("JPEG through reader / Qt alone", "ReadFrameJpeg", "QtDecodeJpeg",
                   "cost of the samples over Qt's decode");
    reporter.Ratio("PNG through reader / Qt alone", "ReadFramePng", "QtDecodePng",
                   "cost of the samples over Qt's decode");
    benchmark::Shutdown();
    return 0;
}
