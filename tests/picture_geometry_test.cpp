// What a frame picture shows, read back from the rendered pixels of a frame
// whose pixels encode their own coordinates: each frame column and row in
// its place at the load scale, the aimed pixel under the marker's centre
// after aiming and zooming, and rows counted from the shared frame height.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "WidgetTesting.h"
#include "geometry/Geometry.h"
#include "platform/FramePicture.h"
#include "support/BmpBuilder.h"

namespace stereoaim::testing {
namespace {

// Frame pixel (x, y), both from 0 and y from the bottom, in a colour that
// names it: red and green the low bytes of x and y, blue their high nibbles.
Bgr CoordinateColour(std::int32_t x, std::int32_t y)
{
    return {.blue = static_cast<std::uint8_t>((x >> 8 & 15) | (y >> 8 & 15) << 4),
            .green = static_cast<std::uint8_t>(y & 255),
            .red = static_cast<std::uint8_t>(x & 255)};
}

// The frame pixel (X, Y) that a shown colour names, counted from 1 as the
// aim and the readout count them.
QPoint FramePixelOf(QRgb colour)
{
    const int high = qBlue(colour);
    return {qRed(colour) + ((high & 15) << 8) + 1, qGreen(colour) + ((high >> 4) << 8) + 1};
}

BmpLayout CoordinateFrame(std::int32_t width, std::int32_t height)
{
    return {.width = width, .height = height, .pixel = CoordinateColour};
}

class PictureGeometryTest : public ::testing::Test {
protected:
    void SetUp() override { OpenWindow(); }

    // A fresh window, shown, its markers hidden and still.
    void OpenWindow()
    {
        TestApplication();
        form = MakeForm();
        ASSERT_NO_FATAL_FAILURE(ShowStill(*form));
        // The markers stay hidden, so that clicks reach the pictures and
        // renders show only the frame; they are placed all the same.
        for (const char *marker : {"Image3", "Image4"})
            W(marker)->hide();
    }

    QWidget *W(const char *name) const { return Control<QWidget>(*form, name); }
    FramePicture *Picture(const char *name) const { return Control<FramePicture>(*form, name); }

    // The picture's own pixels in a rectangle of it, its children left out.
    static QImage Rendered(FramePicture *picture, QRect area)
    {
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        picture->render(&image, QPoint(), QRegion(area), {});
        return image;
    }
    static QPoint ShownAt(FramePicture *picture, QPoint at)
    {
        return FramePixelOf(Rendered(picture, QRect(at, QSize(1, 1))).pixel(0, 0));
    }

    // Scrolls the point of the picture into view, points there and clicks,
    // as a user aims.
    void AimAt(const char *pane, const char *picture, QPoint at)
    {
        auto *scrolled = Control<ScrollPane>(*form, pane);
        scrolled->SetHorzPosition(at.x() - 200);
        scrolled->SetVertPosition(at.y() - 150);
        const QPoint inViewport = W(picture)->mapTo(scrolled->viewport(), at);
        ASSERT_TRUE(scrolled->viewport()->rect().contains(inViewport)) << "not in view";
        ClickOver(*form, picture, at);
    }

    // The picture pixel under the marker's centre pixel (8, 8 from its
    // corner), through the window, whichever widget the marker lies on.
    QPoint MarkerCentreIn(const char *picture, const char *marker) const
    {
        return W(picture)->mapFrom(form.get(), W(marker)->mapTo(form.get(), QPoint(8, 8)));
    }

    QPoint Aim() const { return {Text(*form, "Edit4").toInt(), Text(*form, "Edit5").toInt()}; }

    FormPtr form;
};

TEST_F(PictureGeometryTest, LoadScaleShowsEveryColumnAndRowOnceInOrder)
{
    LoadFrame(*form, "Button1", CoordinateFrame(640, 480));
    FramePicture *picture = Picture("Image1");
    ASSERT_EQ(picture->size(), QSize(640, 480));
    const QImage shown = Rendered(picture, picture->rect());
    for (int x = 0; x < 640; ++x)
        for (const int y : {0, 240, 479})
            ASSERT_EQ(FramePixelOf(shown.pixel(x, y)).x(), x + 1) << "picture column " << x;
    for (int y = 0; y < 480; ++y)
        for (const int x : {0, 320, 639})
            ASSERT_EQ(FramePixelOf(shown.pixel(x, y)).y(), 480 - y) << "picture row " << y;
}

// What the pane shows is painted piece by piece, each piece from where it
// lies in the picture: the part scrolled into view after an aim, and a part
// grabbed on its own, show the frame pixel under each of their points.
TEST_F(PictureGeometryTest, EachExposedPartShowsTheFramePixelsUnderIt)
{
    LoadFrame(*form, "Button1", CoordinateFrame(640, 480));
    for (int i = 0; i < 2; ++i)
        Control<QPushButton>(*form, "BitBtn2")->click();
    ASSERT_NO_FATAL_FAILURE(AimAt("ScrollBox1", "Image1", {700, 500}));
    auto *pane = Control<ScrollPane>(*form, "ScrollBox1");
    ASSERT_GT(pane->HorzPosition(), 0);
    ASSERT_GT(pane->VertPosition(), 0);

    FramePicture *picture = Picture("Image1");
    const float s = form->Scale(1);
    const auto frameColumnAt = [s](int x) { return std::clamp(ShownColumnAt(x, s), 1, 640); };
    const auto frameRowAt = [s](int y) { return std::clamp(ShownRowAt(y, s, 480), 1, 480); };

    QWidget *viewport = pane->viewport();
    const QImage shown = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int v = 0; v < shown.height(); ++v) {
        for (int u = 0; u < shown.width(); ++u) {
            const QPoint at = picture->mapFrom(viewport, QPoint(u, v));
            ASSERT_EQ(FramePixelOf(shown.pixel(u, v)),
                      QPoint(frameColumnAt(at.x()), frameRowAt(at.y())))
                << "viewport pixel " << u << ", " << v;
        }
    }

    const QRect part(333, 222, 50, 40);
    const QImage grabbed = picture->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    for (int v = 0; v < part.height(); ++v)
        for (int u = 0; u < part.width(); ++u)
            ASSERT_EQ(FramePixelOf(grabbed.pixel(u, v)),
                      QPoint(frameColumnAt(part.x() + u), frameRowAt(part.y() + v)))
                << "picture pixel " << part.x() + u << ", " << part.y() + v;
}

TEST_F(PictureGeometryTest, MarkerCentreShowsTheAimedPixel)
{
    const struct {
        int zoomsBefore; // zoom-ins from the load scale before aiming
        QPoint at;       // where the pointer aims, in picture pixels
        int zoomsAfter;  // zoom-ins after aiming
    } cases[] = {
        // The readout names (320, 240), whose column the picture used to
        // draw one pixel right of the marker's centre.
        {0, {320, 240}, 0},
        {0, {320, 240}, 3},
        {0, {639, 479}, 0},
        {0, {100, 400}, 1},
        {1, {500, 400}, 0},
        {2, {830, 600}, 2},
        {5, {1500, 1000}, 0},
        {8, {5000, 300}, 0},
        // At the largest zoom, where a further press changes nothing.
        {10, {8700, 6500}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.zoomsBefore << " zoom-ins, aim at " << c.at.x() << ", " << c.at.y()
                     << ", " << c.zoomsAfter << " zoom-ins");
        OpenWindow();
        LoadFrame(*form, "Button1", CoordinateFrame(640, 480));
        for (int i = 0; i < c.zoomsBefore; ++i)
            Control<QPushButton>(*form, "BitBtn2")->click();
        const float s = form->Scale(1);
        ASSERT_NO_FATAL_FAILURE(AimAt("ScrollBox1", "Image1", c.at));
        const QPoint aim = Aim();
        ASSERT_EQ(aim, QPoint(PixelXAt(c.at.x(), s), PixelYAt(c.at.y(), s, 480)));
        for (int i = 0; i < c.zoomsAfter; ++i)
            Control<QPushButton>(*form, "BitBtn2")->click();
        EXPECT_EQ(ShownAt(Picture("Image1"), MarkerCentreIn("Image1", "Image3")), aim);
    }
}

TEST_F(PictureGeometryTest, ALoadOfAnotherHeightRecountsTheOtherPicturesRows)
{
    LoadFrame(*form, "Button1", CoordinateFrame(640, 480));
    LoadFrame(*form, "Button2", CoordinateFrame(320, 240));
    // Rows now count from 240 on both sides: the left picture's top row
    // shows the left frame's row 240, as the readout and the table count it,
    // and below its row 1 the left frame's bottom row repeats.
    FramePicture *left = Picture("Image1");
    EXPECT_EQ(ShownAt(left, {10, 0}), QPoint(11, 240));
    EXPECT_EQ(ShownAt(left, {10, 239}), QPoint(11, 1));
    EXPECT_EQ(ShownAt(left, {10, 400}), QPoint(11, 1));
    EXPECT_EQ(PixelYAt(0, form->Scale(1), form->CurrentFrameHeight()), 240);

    // A taller frame on the right: the left picture's top rows lie above
    // its frame and repeat its top row.
    LoadFrame(*form, "Button2", CoordinateFrame(320, 600));
    EXPECT_EQ(ShownAt(left, {10, 0}), QPoint(11, 480));
    EXPECT_EQ(ShownAt(left, {10, 119}), QPoint(11, 480));
    EXPECT_EQ(ShownAt(left, {10, 120}), QPoint(11, 480));
    EXPECT_EQ(ShownAt(left, {10, 121}), QPoint(11, 479));
}

} // namespace
} // namespace stereoaim::testing
