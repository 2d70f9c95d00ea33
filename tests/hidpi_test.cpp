// The window on a high-density screen: the layout keeps its logical
// geometry, and a frame stays pixel-true, each of its pixels drawn as whole
// blocks of device pixels of exactly its colour.  The density is two device
// pixels per pixel through Qt's own scale factor, or the system's own where
// the run names it: STEREOAIM_SYSTEM_DPI=144 for Windows at 150 % (1.5
// device pixels per pixel), which the Windows build's tests run at under
// Wine.

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "WidgetTesting.h"
#include "platform/FramePicture.h"
#include "support/BmpBuilder.h"

namespace stereoaim::testing {
namespace {

// Device pixels per pixel, as the run asks for them.
qreal Density()
{
    bool named = false;
    const int dpi = qEnvironmentVariableIntValue("STEREOAIM_SYSTEM_DPI", &named);
    return named ? dpi / 96.0 : 2.0;
}

class HighDensityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Read once, when the application is made (the first test does it).
        if (!qEnvironmentVariableIsSet("STEREOAIM_SYSTEM_DPI"))
            qputenv("QT_SCALE_FACTOR", "2");
        TestApplication();
    }

    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_EQ(form->devicePixelRatio(), Density())
            << "the screen is not at the density the run asks for";
    }

    QWidget *W(const char *name) const { return Control<QWidget>(*form, name); }

    std::unique_ptr<TForm1> form;
};

// A frame of 16 x 12 pixels, 40 picture pixels each at its load scale.
constexpr std::int32_t Width = 16, Height = 12;
constexpr int FramePixelSize = 40;

TEST_F(HighDensityTest, LayoutKeepsItsLogicalGeometry)
{
    LoadFrame(*form, "Button1", {.width = Width, .height = Height});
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
    LoadFrame(*form, "Button1", {.width = Width, .height = Height});
    auto *picture = Control<FramePicture>(*form, "Image1");
    ASSERT_EQ(picture->size(), QSize(640, 480));

    const qreal density = Density();
    const QPixmap grabbed = picture->grab();
    EXPECT_EQ(grabbed.devicePixelRatio(), density);
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), (QSizeF(640, 480) * density).toSize());
    // Device pixel (u, v) lies in the picture pixel under its centre, which
    // shows the frame pixel whose area at the scale holds that pixel's
    // centre.
    const auto inPicture = [density](int device) {
        return static_cast<int>(std::floor((device + 0.5) / density));
    };
    for (int v = 0; v < shown.height(); ++v) {
        const auto *line = reinterpret_cast<const QRgb *>(shown.constScanLine(v));
        for (int u = 0; u < shown.width(); ++u) {
            const QPoint pixel = picture->ImagePixelAt(inPicture(u), inPicture(v));
            const Bgr colour = PatternPixel(pixel.x(), Height - 1 - pixel.y());
            ASSERT_EQ(line[u], qRgb(colour.red, colour.green, colour.blue))
                << "device pixel " << u << ", " << v;
        }
    }
}

// Where the picture stands in the window at a fraction of a device pixel (at
// 150 %, 3 pixels from the pane's left edge are 4.5 device pixels), what
// the screen shows of the frame is still one solid block of device pixels
// for each frame pixel, as wide and as high as 40 pixels come to, with no
// pixel between two blocks of a colour of neither.
TEST_F(HighDensityTest, ScreenShowsEachFramePixelAsOneSolidBlock)
{
    LoadFrame(*form, "Button1", {.width = Width, .height = Height});
    auto *picture = Control<FramePicture>(*form, "Image1");
    // The marker, parked over the frame's top-left pixel, out of the way.
    Control<QTimer>(*form, "Timer1")->stop();
    W("Image3")->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !W("Image3")->isVisible(); }));
    QTest::qWait(100);
    const QImage screen =
        form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const qreal density = Density();
    if (screen.size() != (QSizeF(form->size()) * density).toSize())
        GTEST_SKIP() << "this platform reads back what its screen shows at " << screen.width()
                     << " x " << screen.height() << ", not in device pixels";

    // Which frame pixel (column, row from the top) has which colour.
    std::map<QRgb, std::pair<int, int>> pixelOf;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y) {
            const Bgr colour = PatternPixel(x, Height - 1 - y);
            pixelOf[qRgb(colour.red, colour.green, colour.blue)] = {x, y};
        }
    ASSERT_EQ(pixelOf.size(), static_cast<std::size_t>(Width * Height));

    // The device pixels wholly within the part of the picture the pane
    // shows, in window pixels; the pane's own edge may share the outermost.
    const QRect visible = picture->visibleRegion().boundingRect().translated(
        picture->mapTo(form.get(), QPoint(0, 0)));
    const int left = static_cast<int>(std::ceil(visible.left() * density)) + 1;
    const int top = static_cast<int>(std::ceil(visible.top() * density)) + 1;
    const int right = static_cast<int>(std::floor((visible.right() + 1) * density)) - 2;
    const int bottom = static_cast<int>(std::floor((visible.bottom() + 1) * density)) - 2;

    // The frame column of every device column and the frame row of every
    // device row, the same across the whole area.
    std::vector<int> columns(static_cast<std::size_t>(right - left + 1), -1);
    std::vector<int> rows(static_cast<std::size_t>(bottom - top + 1), -1);
    for (int v = top; v <= bottom; ++v) {
        for (int u = left; u <= right; ++u) {
            const auto found = pixelOf.find(screen.pixel(u, v));
            ASSERT_TRUE(found != pixelOf.end())
                << "device pixel " << u << ", " << v << " shows a colour of no frame pixel";
            int &column = columns[static_cast<std::size_t>(u - left)];
            int &row = rows[static_cast<std::size_t>(v - top)];
            if (column < 0)
                column = found->second.first;
            if (row < 0)
                row = found->second.second;
            ASSERT_EQ(found->second, std::make_pair(column, row))
                << "device pixel " << u << ", " << v << " is outside its frame pixel's block";
        }
    }
    // Each frame column and row follows the one before, over a whole
    // block where the area holds it whole.
    const int block = static_cast<int>(std::lround(FramePixelSize * density));
    for (const auto &[what, indices] : {std::pair{"column", &columns}, {"row", &rows}}) {
        std::vector<int> runs(1, 1);
        for (std::size_t i = 1; i < indices->size(); ++i) {
            const int step = (*indices)[i] - (*indices)[i - 1];
            ASSERT_TRUE(step == 0 || step == 1) << what << " " << (*indices)[i] << " out of order";
            if (step == 0)
                ++runs.back();
            else
                runs.push_back(1);
        }
        ASSERT_GE(runs.size(), 3U);
        for (std::size_t i = 1; i + 1 < runs.size(); ++i)
            EXPECT_LE(std::abs(runs[i] - block), 1)
                << "the block of frame " << what << " " << (*indices)[0] + static_cast<int>(i)
                << " is " << runs[i] << " device pixels across, not " << block;
    }
}

} // namespace
} // namespace stereoaim::testing
