// Loading frames through the window as a user does, load after load: what
// each load shows, the memory its picture is drawn in, and what a load
// resets or leaves alone.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <string>

#include "WidgetTesting.h"
#include "geometry/Geometry.h"
#include "platform/FramePicture.h"
#include "platform/ScrollPane.h"
#include "support/BmpBuilder.h"

namespace stereoaim::testing {
namespace {

class LoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        form = std::make_unique<TForm1>();
    }

    const QImage &Picture(const char *name) const
    {
        return Control<FramePicture>(*form, name)->Image();
    }

    std::unique_ptr<TForm1> form;
};

// A frame whose pixels differ from PatternPixel's everywhere.
BmpLayout Shifted(BmpLayout layout)
{
    layout.pixel = [](std::int32_t x, std::int32_t y) { return PatternPixel(x + 5, y + 3); };
    return layout;
}

// The picture's colour of frame pixel (x, y), y from the bottom, as `layout`
// writes it.
QRgb ShownColour(const BmpLayout &layout, std::int32_t x, std::int32_t y)
{
    const Bgr colour = layout.pixel(x, y);
    return qRgb(colour.red, colour.green, colour.blue);
}

// Every sample of a store added up, to tell whether a load wrote it.
std::int64_t SampleSum(const SampleStore &store)
{
    return std::accumulate(store.Data(), store.Data() + SampleStore::Count, std::int64_t{0});
}

// The picture as it paints, against the frame: each painted pixel shows the
// frame pixel that the picture's geometry puts under it.
void ExpectPaintedFrame(FramePicture &picture, const BmpLayout &layout, float scale)
{
    const QImage shown = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), picture.size());
    for (int y = 0; y < shown.height(); y += 5)
        for (int x = 0; x < shown.width(); x += 3) {
            const std::int32_t column = std::min(ShownColumnAt(x, scale) - 1, layout.width - 1);
            const std::int32_t row =
                std::clamp(ShownRowAt(y, scale, layout.height) - 1, 0, layout.height - 1);
            ASSERT_EQ(shown.pixel(x, y), ShownColour(layout, column, row)) << x << ", " << y;
        }
}

// A frame of another size paints at its own scale, and then one of the same
// size with other pixels paints those.
TEST_F(LoadTest, EachLoadPaintsItsOwnFrame)
{
    auto *picture = Control<FramePicture>(*form, "Image1");
    const BmpLayout small{.width = 64, .height = 48};
    const BmpLayout large{.width = 1366, .height = 768};
    for (const BmpLayout &layout : {small, large, Shifted(large)}) {
        SCOPED_TRACE(layout.width);
        LoadFrame(*form, "Button1", layout);
        ASSERT_NO_FATAL_FAILURE(ExpectPaintedFrame(*picture, layout, form->Scale(1)));
    }
}

// Every load draws into memory the window keeps for its life: the two
// pictures the sides show and one behind them, three blocks in all however
// the loads go; the two sides never share one.
TEST_F(LoadTest, LoadsDrawIntoTheWindowsThreeBlocksOfPictureMemory)
{
    const BmpLayout first{.width = 64, .height = 48};
    const BmpLayout second = Shifted(first);
    std::set<const uchar *> blocks;
    for (int load = 0; load < 7; ++load) {
        const bool right = load % 3 == 1;
        LoadFrame(*form, right ? "Button2" : "Button1", right || load % 2 == 1 ? second : first);
        for (const char *name : {"Image1", "Image2"})
            if (!Picture(name).isNull())
                blocks.insert(Picture(name).constBits());
        if (!Picture("Image2").isNull()) {
            EXPECT_NE(Picture("Image1").constBits(), Picture("Image2").constBits());
        }
    }
    EXPECT_EQ(blocks.size(), 3u);
    // The left side loaded `first` last, the right side only ever `second`.
    EXPECT_EQ(Picture("Image1").pixel(0, 47), ShownColour(first, 0, 0));
    EXPECT_EQ(Picture("Image2").pixel(0, 47), ShownColour(second, 0, 0));
}

// A copy of a picture that someone keeps is not drawn over by the next load
// of its side: that load draws elsewhere.
TEST_F(LoadTest, AKeptPictureKeepsItsPixelsThroughLaterLoads)
{
    const BmpLayout first{.width = 64, .height = 48};
    const BmpLayout second = Shifted(first);
    LoadFrame(*form, "Button1", first);
    const QImage kept = Picture("Image1");
    const QImage pixels = kept.copy();
    LoadFrame(*form, "Button1", second);
    LoadFrame(*form, "Button1", first);
    EXPECT_EQ(kept, pixels);
    EXPECT_NE(Picture("Image1").constBits(), kept.constBits());
    EXPECT_EQ(Picture("Image1"), pixels);
}

// Zoomed in and aimed near the bottom-right corner, so that both scroll
// bars moved, a side scrolls home with its next load: of a frame of the
// same size, whose scroll range is the one it had.
TEST_F(LoadTest, LoadScrollsThePaneHomeOnBothAxes)
{
    ASSERT_NO_FATAL_FAILURE(ShowStill(*form));
    Control<QWidget>(*form, "Image3")->hide(); // clicks reach the picture
    const BmpLayout frame{.width = 640, .height = 480};
    LoadFrame(*form, "Button1", frame);
    for (int zoom = 0; zoom < 3; ++zoom)
        Control<QPushButton>(*form, "BitBtn2")->click();
    auto *pane = Control<ScrollPane>(*form, "ScrollBox1");
    auto *picture = Control<QWidget>(*form, "Image1");
    pane->SetHorzPosition(picture->width());
    pane->SetVertPosition(picture->height());
    ClickOver(*form, "Image1", QPoint(picture->width() - 20, picture->height() - 20));
    ASSERT_GT(Text(*form, "Edit4").toInt(), 600);
    ASSERT_LT(Text(*form, "Edit5").toInt(), 20);
    ASSERT_GT(pane->HorzPosition(), 0);
    ASSERT_GT(pane->VertPosition(), 0);

    LoadFrame(*form, "Button1", Shifted(frame));
    EXPECT_EQ(pane->HorzPosition(), 0);
    EXPECT_EQ(pane->VertPosition(), 0);
    EXPECT_EQ(picture->mapTo(pane->viewport(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(-7, -7));
}

// The dialog keeps the file chosen last after a cancel: a cancelled load of
// the right side, after a load of the left, loads that file nowhere.
TEST_F(LoadTest, CancelledDialogAfterALoadChangesNeitherSide)
{
    const BmpLayout left{.width = 64, .height = 48};
    TempFile file(MakeBmp(left));
    LoadThroughDialog(*form, "Button1", file.Path());
    const QImage leftPicture = Picture("Image1").copy();
    const std::int64_t leftSum = SampleSum(form->Samples(1));

    LoadThroughDialog(*form, "Button2", "");
    EXPECT_EQ(Text(*form, "Edit1"), QString::fromStdString(file.Path()));
    EXPECT_TRUE(Picture("Image2").isNull());
    EXPECT_EQ(Control<QLabel>(*form, "Label18")->text(), QString());
    EXPECT_EQ(Text(*form, "Edit9"), QStringLiteral("240")) << "the right aim as at start";
    EXPECT_EQ(SampleSum(form->Samples(2)), 0);
    EXPECT_EQ(Picture("Image1"), leftPicture);
    EXPECT_EQ(Control<QLabel>(*form, "Label17")->text(), QStringLiteral("64 >< 48"));
    EXPECT_EQ(SampleSum(form->Samples(1)), leftSum);
    EXPECT_EQ(form->CurrentFrameWidth(), 64);
    EXPECT_EQ(form->CurrentFrameHeight(), 48);
}

// A JPEG whose data is damaged where libjpeg's fast path would let it pass
// is refused with the reason, and the side keeps what it showed.
TEST_F(LoadTest, DamagedJpegIsRefusedWithItsReason)
{
    const BmpLayout shown{.width = 64, .height = 48};
    LoadFrame(*form, "Button1", shown);
    const QImage before = Picture("Image1").copy();
    const std::int64_t samples = SampleSum(form->Samples(1));
    const std::string path = std::string(STEREOAIM_TEST_DATA) + "/jpeg/bad-huffman-code.jpg";
    ReportCatcher reports;
    LoadThroughDialog(*form, "Button1", path);
    ASSERT_EQ(reports.messages.size(), 1);
    // The message names the file as the system writes its paths.
    EXPECT_EQ(reports.messages[0], QStringLiteral("Файл «%1» не загружен: данные JPEG повреждены.")
                                       .arg(QDir::toNativeSeparators(QString::fromStdString(path))));
    EXPECT_EQ(Picture("Image1"), before);
    EXPECT_EQ(SampleSum(form->Samples(1)), samples);
    EXPECT_EQ(Text(*form, "Edit5"), QStringLiteral("48"));
    EXPECT_EQ(Control<QLabel>(*form, "Label17")->text(), QStringLiteral("64 >< 48"));
}

} // namespace
} // namespace stereoaim::testing
