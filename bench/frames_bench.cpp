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
//   checks add to a decode;
// - the reader on the PNG against the floor of its work: libdeflate's
//   inflate of the file's image data, joined beforehand, and one
//   sequential pass over the rows that writes a sample of each byte.  Qt
//   saves the pattern at quality 90, which stores its image data as it
//   is, so its inflate is a copy, and the ratio shows what reading the
//   file, checking its chunks, unfiltering the rows and storing them cost;
// - the same on a PNG of a photograph, as a user loads it: the first of
//   load_bench's photographs (Photographs.h), saved by Qt as PNG, whose
//   image data takes libdeflate most of the floor's time.  The reader and
//   Qt's decode of it too.  Without the photographs these say what is
//   missing and do not run.
//
// Each benchmark also reports its fastest repetition, which the ratios at
// the end compare:
//
//   QT_QPA_PLATFORM=offscreen build/bench/frames_bench --benchmark_repetitions=10

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <libdeflate.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Photographs.h"
#include "RatioReporter.h"
#include "decoder/QtPictureDecoder.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/LoadMemory.h"
#include "frames/SampleStore.h"
#include "support/BmpBuilder.h"
#include "support/PngChunks.h"

namespace {

using namespace stereoaim;

std::vector<std::uint8_t> Encoded(const std::vector<std::uint8_t> &bmp, const char *format)
{
    QImage image;
    image.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    return bench::Encode(image, format, 90);
}

// The image data of a PNG file, its IDAT chunks joined, and the size of its
// rows inflated, each a filter byte and its samples.
struct ImageData {
    std::vector<std::uint8_t> stream;
    std::size_t rowsBytes = 0;
};

ImageData ImageDataOf(const std::vector<std::uint8_t> &png)
{
    ImageData data;
    for (const testing::ChunkAt &chunk : testing::ChunksOf(png)) {
        const std::span<const std::uint8_t> bytes = chunk.Data(png);
        if (chunk.Is(png, "IHDR")) {
            constexpr std::size_t channels[] = {1, 0, 3, 0, 2, 0, 4};
            data.rowsBytes = std::size_t{testing::Be32(&bytes[4])} *
                             (1 + std::size_t{testing::Be32(&bytes[0])} * channels[bytes[9] % 7]);
        } else if (chunk.Is(png, "IDAT")) {
            data.stream.insert(data.stream.end(), bytes.begin(), bytes.end());
        }
    }
    return data;
}

// A PNG file on disk with its image data and the room it inflates into.
struct PngFile {
    explicit PngFile(std::vector<std::uint8_t> png)
        : file(png, ".png"), data(ImageDataOf(png)), rows(data.rowsBytes)
    {
    }
    testing::TempFile file;
    ImageData data;
    std::vector<std::uint8_t> rows;
};

// The photograph as a PNG, or nothing where it is missing.
std::unique_ptr<PngFile> PhotographPng()
{
    const QImage photograph = bench::Photograph(0);
    if (photograph.isNull())
        return nullptr;
    return std::make_unique<PngFile>(bench::Encode(photograph, "PNG", -1));
}

struct Fixture {
    std::vector<std::uint8_t> bmp =
        testing::MakeBmp(testing::BmpLayout{.width = 2048, .height = 1536});
    testing::TempFile bmpFile{bmp};
    PngFile png{Encoded(bmp, "PNG")};
    std::unique_ptr<PngFile> photograph = PhotographPng();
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

void InflateAndPass(benchmark::State &state, PngFile &png)
{
    Fixture &f = Shared();
    struct Free {
        void operator()(libdeflate_decompressor *inflater) const
        {
            libdeflate_free_decompressor(inflater);
        }
    };
    const std::unique_ptr<libdeflate_decompressor, Free> inflater(libdeflate_alloc_decompressor());
    for (auto _ : state) {
        if (libdeflate_zlib_decompress(inflater.get(), png.data.stream.data(),
                                       png.data.stream.size(), png.rows.data(), png.rows.size(),
                                       nullptr) != LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate could not inflate the image data");
        std::int32_t *out = f.store.Data();
        const std::uint8_t *in = png.rows.data();
        for (std::size_t i = 0; i < png.rows.size() && i < SampleStore::Count; ++i)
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
void ReadFramePng(benchmark::State &state) { Read(state, Shared().png.file.Path()); }
void QtDecodePng(benchmark::State &state) { QtDecode(state, Shared().png.file.Path()); }
void PngFloor(benchmark::State &state) { InflateAndPass(state, Shared().png); }

// The photograph's, where it is there.
template <void (*Run)(benchmark::State &, PngFile &)>
void OnPhotograph(benchmark::State &state)
{
    PngFile *photograph = Shared().photograph.get();
    if (photograph == nullptr) {
        state.SkipWithError("the photograph is missing: apt-get install mate-backgrounds");
        return;
    }
    Run(state, *photograph);
}
void ReadPng(benchmark::State &state, PngFile &png) { Read(state, png.file.Path()); }
void QtDecodePngFile(benchmark::State &state, PngFile &png) { QtDecode(state, png.file.Path()); }
void QtDecodePhotoPng(benchmark::State &state) { OnPhotograph<QtDecodePngFile>(state); }
void PhotoPngFloor(benchmark::State &state) { OnPhotograph<InflateAndPass>(state); }
void ReadFramePhotoPng(benchmark::State &state) { OnPhotograph<ReadPng>(state); }

#define FRAME_BENCHMARK(name)                                                                      \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", FastestRepetition)

FRAME_BENCHMARK(Floor);
FRAME_BENCHMARK(ReadFrameBmp);
FRAME_BENCHMARK(QtDecodeJpeg);
FRAME_BENCHMARK(ReadFrameJpeg);
FRAME_BENCHMARK(QtDecodePng);
FRAME_BENCHMARK(PngFloor);
FRAME_BENCHMARK(ReadFramePng);
FRAME_BENCHMARK(QtDecodePhotoPng);
FRAME_BENCHMARK(PhotoPngFloor);
FRAME_BENCHMARK(ReadFramePhotoPng);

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
    reporter.Ratio("PNG through reader / inflate and a pass", "ReadFramePng", "PngFloor",
                   "the rows' own cost; the inflate is a copy");
    reporter.Ratio("photograph's PNG through reader / Qt alone", "ReadFramePhotoPng",
                   "QtDecodePhotoPng", "cost of the samples over Qt's decode");
    reporter.Ratio("photograph's PNG through reader / inflate, pass", "ReadFramePhotoPng",
                   "PhotoPngFloor", "goal: at most 1.3");
    benchmark::Shutdown();
    return 0;
}
