// A thousand loads through the window, alternating sides, sizes, and good
// and bad files: every load ends as it should, and memory stays flat.  The
// sanitizer build runs it too, where LeakSanitizer checks for leaks at exit.

#include <gtest/gtest.h>

#include <QLabel>

#include <fstream>
#include <string>
#include <vector>

#include "WidgetTesting.h"
#include "platform/FramePicture.h"
#include "support/BmpBuilder.h"

namespace stereoaim::testing {
namespace {

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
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

    constexpr int Loads = 1000;
    constexpr int WarmUp = 100;
    long residentAfterWarmUp = 0;
    for (int i = 0; i < Loads; ++i) {
        const std::size_t which = static_cast<std::size_t>(i * 7 + i / 8) % files.size();
        const char *button = i % 2 == 0 ? "Button1" : "Button2";
        const qsizetype reportsBefore = reports.messages.size();
        LoadThroughDialog(form, button, onDisk[which]->Path());
        const bool reported = reports.messages.size() > reportsBefore;
        ASSERT_EQ(reported, files[which].reported) << "load " << i << ", file " << which;
        if (files[which].loads) {
            const char *picture = i % 2 == 0 ? "Image1" : "Image2";
            ASSERT_EQ(Control<FramePicture>(form, picture)->Image().width(),
                      form.CurrentFrameWidth())
                << "load " << i;
        }
        if (i + 1 == WarmUp)
            residentAfterWarmUp = ResidentKilobytes();
    }
    const long residentAtEnd = ResidentKilobytes();
    RecordProperty("ResidentAfterWarmUpKB", std::to_string(residentAfterWarmUp));
    RecordProperty("ResidentAtEndKB", std::to_string(residentAtEnd));
    std::printf("resident memory: %ld kB after %d loads, %ld kB after %d\n", residentAfterWarmUp,
                WarmUp, residentAtEnd, Loads);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed blocks in quarantine, so only a plain
    // build can tell flat memory from a leak this way.
    EXPECT_LT(residentAtEnd - residentAfterWarmUp, 16 * 1024) << "memory grew with the loads";
#endif
}

} // namespace
} // namespace stereoaim::testing
