// A thousand loads through the window, alternating sides, sizes, and good
// and bad files: every load ends as it should, and the heap does not grow
// with the loads.  LeakSanitizer is the leak check: the sanitizer build runs
// this test too and reports any block left unreachable at exit.  What it
// cannot see is memory that stays reachable, a picture or a buffer kept for
// every load; that is what the figure below catches.

#include <gtest/gtest.h>

#include <QLabel>

#include <cstdio>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "WidgetTesting.h"
#include "platform/FramePicture.h"
#include "support/BmpBuilder.h"

namespace stereoaim::testing {
namespace {

// AddressSanitizer brings its own allocator, which glibc's figures do not
// see.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedAllocator = true;
#else
constexpr bool SanitizedAllocator = false;
#endif
#else
constexpr bool SanitizedAllocator = false;
#endif

// Bytes of the heap that the program holds, in kB: what it has allocated
// and not yet freed, whether glibc keeps the freed pages or gives them back.
// The resident size would also count those pages, and how many of them
// glibc keeps moves by a whole frame picture from run to run.  -1 where
// the allocator does not say.
long HeapInUseKilobytes()
{
#if defined(__GLIBC__)
    if (!SanitizedAllocator) {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
    }
#endif
    return -1;
}

struct StressFile {
    std::vector<std::uint8_t> bytes;
    const char *suffix;
    bool loads;    // false: refused
    bool reported; // a refusal the user is told about
};

TEST(Stress, ThousandLoadsOfGoodAndBadFilesKeepMemoryFlat)
{
    TestApplication();
    TForm1 form;
    ReportCatcher reports;

    const BmpLayout big{.width = 2048, .height = 1536};
    const BmpLayout small{.width = 33, .height = 17};
    std::vector<StressFile> files;
    files.push_back({MakeBmp(big), ".bmp", true, false});
    files.push_back({MakeBmp(small), ".bmp", true, false});
    files.push_back({Cut(MakeBmp(big), 5'000'000), ".bmp", true, false});
    files.push_back({MakeBmp({.width = 2049, .height = 4}), ".bmp", false, false});
    files.push_back({MakeBmp({.width = 0, .height = 4}), ".bmp", false, true});
    files.push_back({PngSignatureFile(), ".png", false, true});
    files.push_back({MakeBmp({.width = 40, .height = 30, .bitsPerPixel = 32}), ".bmp", true, false});
    files.push_back({Cut(MakeBmp({.width = 40, .height = 30, .bitsPerPixel = 32}), 900), ".bmp", false,
                     true});
    std::vector<std::unique_ptr<TempFile>> onDisk;
    for (const StressFile &file : files)
        onDisk.push_back(std::make_unique<TempFile>(file.bytes, file.suffix));

    // Both sides are given the small frame before each reading, so that
    // every reading is taken with the same pictures held.
    const auto heapWithSmallFramesHeld = [&] {
        LoadThroughDialog(form, "Button1", onDisk[1]->Path());
        LoadThroughDialog(form, "Button2", onDisk[1]->Path());
        return HeapInUseKilobytes();
    };

    constexpr int Loads = 1000;
    // Qt's caches, the dialog's view of the folder, and the allocator's own
    // bookkeeping settle in the first loads.
    constexpr int WarmUp = 100;
    long heapAfterWarmUp = 0;
    for (int i = 0; i < Loads; ++i) {
        const std::size_t which = static_cast<std::size_t>(i * 7 + i / 8) % files.size();
        const char *button = i % 2 == 0 ? "Button1" : "Button2";
        LoadThroughDialog(form, button, onDisk[which]->Path());
        const bool reported = !reports.messages.isEmpty();
        reports.messages.clear();
        ASSERT_EQ(reported, files[which].reported) << "load " << i << ", file " << which;
        if (files[which].loads) {
            const char *picture = i % 2 == 0 ? "Image1" : "Image2";
            ASSERT_EQ(Control<FramePicture>(form, picture)->Image().width(),
                      form.CurrentFrameWidth())
                << "load " << i;
        }
        if (i + 1 == WarmUp)
            heapAfterWarmUp = heapWithSmallFramesHeld();
    }
    const long heapAtEnd = heapWithSmallFramesHeld();
    if (heapAtEnd < 0) {
        std::printf("heap in use: not told by this allocator\n");
        return;
    }

    const long growthPer100Loads = (heapAtEnd - heapAfterWarmUp) * 100 / (Loads - WarmUp);
    RecordProperty("HeapAfterWarmUpKB", std::to_string(heapAfterWarmUp));
    RecordProperty("HeapAtEndKB", std::to_string(heapAtEnd));
    std::printf("heap in use: %ld kB after %d loads, %ld kB after %d: %ld kB per 100 loads\n",
                heapAfterWarmUp, WarmUp, heapAtEnd, Loads, growthPer100Loads);
    // Keeping a large frame's picture (12 MB) once in the 900 loads would be
    // over 1 MB per 100 loads, and keeping the picture of every small frame
    // (2 to 5 kB, a quarter of the loads) over 80 kB.  What Qt keeps
    // meanwhile comes to about 9 kB per 100 loads.
    EXPECT_LT(growthPer100Loads, 32) << "the heap grows with the loads";
}

} // namespace
} // namespace stereoaim::testing
