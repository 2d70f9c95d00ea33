// The window on a high-density screen, at two device pixels per pixel: the
// layout keeps its logical geometry, and a frame stays pixel-true, each of
// its pixels drawn as whole blocks of device pixels of exactly its colour.

#include <gtest/gtest.h>

#include <QTest>

#include "WidgetTesting.h"
#include "platform/FramePicture.h"
#include "support/BmpBuilder.h"

namespace stereoaim::testing {
namespace {

class HighDensityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Read once, when the application is made (the first test does it).
        qputenv("QT_SCALE_FACTOR", "2");
        TestApplication();
    }

    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->devicePixelRatio(), 2.0) << "QT_SCALE_FACTOR was set too late";
    }

    QWidget *W(const char *name) const { return Control<QWidget>(*form, name); }

    std::unique_ptr<TForm1> form;
};

TEST_F(HighDensityTest, LayoutKeepsItsLogicalGeometry)
{
    LoadFrame(*form, "Button1", {.width = 16, .height = 12});
    EXPECT_EQ(form->size(), QSize(1016, 538));
    EXPECT_EQ(form->windowHandle()->size(), QSize(1016, 538));
    const std::pair<const char *, QRect> places[] = {
        {"ScrollBox1", {0, 30, 500, 329}},   {"ScrollBox2", {504, 30, 500, 329}},
        {"Button1", {208, 1, 89, 25}},       {"Edit2", {24, 360, 57, 21}},
        {"BitBtn2", {176, 360, 81, 33}},     {"Edit9", {936, 360, 57, 21}},
        {"Label6", {376, 400, 280, 105}},    {"Image1", {0, 0, 640, 480}},
        {"Image3", {-7, -7, 17, 17}},
    };
    for (const auto &[name, geometry] : places)
        EXPECT_EQ(W(name)->geometry(), geometry) << name;
}

TEST_F(HighDensityTest, FramePixelsAreWholeBlocksOfDevicePixelsInTheirOwnColour)
{
    constexpr std::int32_t Width = 16, Height = 12;
    LoadFrame(*form, "Button1", {.width = Width, .height = Height});
    auto *picture = Control<FramePicture>(*form, "Image1");
    ASSERT_EQ(picture->size(), QSize(640, 480));

    const QPixmap grabbed = picture->grab();
    EXPECT_EQ(grabbed.devicePixelRatio(), 2.0);
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1280, 960));
    // Device pixel (u, v) lies in picture pixel (u / 2, v / 2), which shows
    // the frame pixel whose area at the scale holds that pixel's centre.
    for (int v = 0; v < shown.height(); ++v) {
        const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(v));
        for (int u = 0; u < shown.width(); ++u) {
            const QPoint pixel = picture->ImagePixelAt(u / 2, v / 2);
            const Bgr colour = PatternPixel(pixel.x(), Height - 1 - pixel.y());
            ASSERT_EQ(line[u], qRgb(colour.red, colour.green, colour.blue))
                << "device pixel " << u << ", " << v;
        }
    }
}

} // namespace
} // namespace stereoaim::testing
