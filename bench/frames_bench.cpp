// Reading a 2048 x 1536 frame file into a sample store, against the floor
// of the same work: one bulk read of the file's bytes and one sequential
// write of the store region.  The ratio is printed at the end.
//
//   build/bench/frames_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "frames/ByteSource.h"
#include "frames/FrameReader.h"
#include "frames/SampleStore.h"
#include "support/BmpBuilder.h"

namespace {

using namespace stereoaim;

struct Fixture {
    testing::TempFile file{testing::MakeBmp(testing::BmpLayout{.width = 2048, .height = 1536})};
    SampleStore store;
};

Fixture &Shared()
{
    static const auto fixture = std::make_unique<Fixture>();
    return *fixture;
}

void ReadFrameFile2048(benchmark::State &state)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        const FrameResult result = ReadFrameFile(f.file.Path(), f.store, 2048, 1536);
        if (!result.Loaded())
            state.SkipWithError("the frame did not load");
        benchmark::DoNotOptimize(f.store.Data());
        benchmark::ClobberMemory();
    }
}

// The least any reader has to do: get the bytes, write every sample once.
void Floor2048(benchmark::State &state)
{
    Fixture &f = Shared();
    for (auto _ : state) {
        FileByteSource source(f.file.Path());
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

BENCHMARK(Floor2048)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFrameFile2048)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Ratio("reader / floor", "ReadFrameFile2048", "Floor2048", "goal: at most 2.5");
    benchmark::Shutdown();
    return 0;
}
