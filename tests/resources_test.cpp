// The pictures that travel inside the window library: the aim marker, the
// zoom glyphs and the window icon, read back from the embedded resources;
// and the program's icon at every pixel size the desktop and Windows ask
// for, read from the source folder's resources/ as it is installed and as
// it goes into the Windows icon. (package_test.sh checks what the package
// installs of it.)
//
// Loading a picture needs a QGuiApplication. The tests share one main()
// (support/TestMain.cpp), so a global test environment creates the
// application before the first test and destroys it after the last;
// listing the tests (--gtest_list_tests) runs no environment and so needs no
// display. The environment also registers the resources, as the window does:
// the window library is static, and its resource initialiser is linked only
// when referenced.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "QtPrinting.h"

// Q_INIT_RESOURCE declares the initialiser in the enclosing namespace, so it
// is called from the global one.
static void registerResources()
{
    Q_INIT_RESOURCE(stereoaim);
}

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Run headless when started by hand as well as under CTest.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        registerResources();
    }
    void TearDown() override { app.reset(); }

private:
    // QGuiApplication keeps references to both for its whole life.
    int argc = 1;
    char programName[16] = "resources_test";
    char *argv[2] = {programName, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

[[maybe_unused]] const auto *const guiEnvironment
    = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr QRgb MarkerClear = qRgb(0, 0, 0); // see-through in the widget
constexpr QRgb MarkerWhite = qRgb(255, 255, 255);
constexpr QRgb MarkerDark = qRgb(2, 2, 2);
constexpr QRgb GlyphClear = qRgb(255, 255, 255); // see-through on a button
constexpr QRgb SignOutline = qRgb(75, 148, 218);

// The aim marker as it must look, row 0 at the top: '.' see-through black,
// 'W' white, 'K' near-black.
constexpr std::array<std::string_view, 17> MarkerRows = {
    ".................",
    ".WWWK.......KWWW.",
    ".WKWK.......KWKW.",
    ".WWWK.......KWWW.",
    ".KKKK.......KKKK.",
    ".....W.....W.....",
    "......K...K......",
    ".......W.W.......",
    "........K........",
    ".......W.W.......",
    "......K...K......",
    ".....W.....W.....",
    ".KKKK.......KKKK.",
    ".WWWK.......KWWW.",
    ".WKWK.......KWKW.",
    ".WWWK.......KWWW.",
    ".................",
};

QRgb markerColour(char cell)
{
    switch (cell) {
    case 'W':
        return MarkerWhite;
    case 'K':
        return MarkerDark;
    default:
        return MarkerClear;
    }
}

// Loads a picture from the resources as 32-bit ARGB, failing the test if it
// is missing.
QImage loadPicture(const QString &name)
{
    const QImage image(QStringLiteral(":/stereoaim/") + name);
    EXPECT_FALSE(image.isNull()) << name.toStdString() << " is not embedded";
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString pixelText(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return QStringLiteral("(%1, %2) = (%3, %4, %5, alpha %6)")
        .arg(x)
        .arg(y)
        .arg(qRed(p))
        .arg(qGreen(p))
        .arg(qBlue(p))
        .arg(qAlpha(p));
}

// Every pixel fully opaque: the see-through colours are real colours in the
// files and are cut out by the code that draws them.
void expectOpaque(const QImage &image, const char *name)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 255)
                << name << " pixel " << pixelText(image, x, y).toStdString();
}

QSet<QRgb> coloursOf(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

TEST(MarkerPicture, MatchesTheTablePixelForPixel)
{
    const QImage marker = loadPicture(QStringLiteral("marker.xpm"));
    ASSERT_EQ(marker.size(), QSize(17, 17));
    expectOpaque(marker, "marker");

    int clear = 0, white = 0, dark = 0;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            const QRgb expected = markerColour(MarkerRows[y][x]);
            EXPECT_EQ(marker.pixel(x, y), expected)
                << "pixel " << pixelText(marker, x, y).toStdString();
            clear += marker.pixel(x, y) == MarkerClear;
            white += marker.pixel(x, y) == MarkerWhite;
            dark += marker.pixel(x, y) == MarkerDark;
        }
    }
    EXPECT_EQ(clear, 212);
    EXPECT_EQ(white, 40);
    EXPECT_EQ(dark, 37);
    // The centre marks the aimed point; the bottom-left pixel names the
    // see-through colour.
    EXPECT_EQ(marker.pixel(8, 8), MarkerDark);
    EXPECT_EQ(marker.pixel(0, 16), MarkerClear);
}

TEST(MarkerPicture, IsSymmetricAboutBothAxesAndBothDiagonals)
{
    const QImage marker = loadPicture(QStringLiteral("marker.xpm"));
    ASSERT_EQ(marker.size(), QSize(17, 17));
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            const QRgb p = marker.pixel(x, y);
            EXPECT_EQ(p, marker.pixel(16 - x, y)) << "mirror left-right at " << x << "," << y;
            EXPECT_EQ(p, marker.pixel(x, 16 - y)) << "mirror top-bottom at " << x << "," << y;
            EXPECT_EQ(p, marker.pixel(y, x)) << "main diagonal at " << x << "," << y;
            EXPECT_EQ(p, marker.pixel(16 - y, 16 - x)) << "other diagonal at " << x << "," << y;
        }
    }
}

// The plus (or, without its vertical arm, the minus) in the lens: arms 3 px
// thick across columns and rows 5 to 13, crossing in columns and rows 8 to 10.
bool inSign(int x, int y, bool withVerticalArm)
{
    const bool horizontalArm = x >= 5 && x <= 13 && y >= 8 && y <= 10;
    const bool verticalArm = x >= 8 && x <= 10 && y >= 5 && y <= 13;
    return horizontalArm || (withVerticalArm && verticalArm);
}

// A pixel of the sign with a side on the sign's border: drawn in the outline
// colour; the pixels within are the sign's lighter core.
bool onSignOutline(int x, int y, bool withVerticalArm)
{
    return inSign(x, y, withVerticalArm)
        && !(inSign(x - 1, y, withVerticalArm) && inSign(x + 1, y, withVerticalArm)
            && inSign(x, y - 1, withVerticalArm) && inSign(x, y + 1, withVerticalArm));
}

struct GlyphCase {
    const char *file;
    bool plus;
};

void PrintTo(const GlyphCase &glyphCase, std::ostream *os)
{
    *os << glyphCase.file;
}

class ZoomGlyph : public ::testing::TestWithParam<GlyphCase> { };

TEST_P(ZoomGlyph, IsAMagnifierWithItsSignOutlinedInBlue)
{
    const GlyphCase glyphCase = GetParam();
    const QImage glyph = loadPicture(QString::fromLatin1(glyphCase.file));
    ASSERT_EQ(glyph.size(), QSize(24, 24));
    expectOpaque(glyph, glyphCase.file);

    for (const QPoint corner : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23)})
        EXPECT_EQ(glyph.pixel(corner), GlyphClear)
            << "corner " << pixelText(glyph, corner.x(), corner.y()).toStdString();

    // The outline colour marks exactly the sign's border; the core is lighter
    // and never the outline colour.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(glyph.pixel(x, y) == SignOutline, onSignOutline(x, y, glyphCase.plus))
                << pixelText(glyph, x, y).toStdString();

    // Pure white would be cut out of the button, so none of the glass may use
    // it: every pixel of the 19-px disc centred on (9.5, 9.5) is drawn.
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            const double dx = x + 0.5 - 9.5, dy = y + 0.5 - 9.5;
            if (dx * dx + dy * dy < 9.0 * 9.0) {
                EXPECT_NE(glyph.pixel(x, y), GlyphClear)
                    << "see-through inside the glass at " << x << "," << y;
            }
        }
    }

    // Smooth shading takes many colours; a flat drawing would have a handful.
    EXPECT_GE(coloursOf(glyph).size(), 150);
}

INSTANTIATE_TEST_SUITE_P(, ZoomGlyph,
    ::testing::Values(GlyphCase {"zoom_in.xpm", true}, GlyphCase {"zoom_out.xpm", false}),
    [](const auto &info) { return std::string(info.param.plus ? "ZoomIn" : "ZoomOut"); });

TEST(ZoomGlyphs, DifferOnlyInTheVerticalArmOfThePlus)
{
    const QImage plus = loadPicture(QStringLiteral("zoom_in.xpm"));
    const QImage minus = loadPicture(QStringLiteral("zoom_out.xpm"));
    ASSERT_EQ(plus.size(), QSize(24, 24));
    ASSERT_EQ(minus.size(), QSize(24, 24));

    int differing = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (plus.pixel(x, y) == minus.pixel(x, y))
                continue;
            ++differing;
            EXPECT_TRUE(x >= 7 && x <= 11 && y >= 5 && y <= 13)
                << "differs outside the vertical arm at " << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 24);
}

// The window's icon is the 32 px drawing of the program's icon: two linked
// lenses on a white ground, blue for the left frame and brown for the right,
// each with an aim cross in the other's colour. Its edges are crisp: every
// pixel is the ground or a stroke, never a blend of them.
struct IconPixel {
    int x, y;
    QRgb colour;
    const char *what;
};

constexpr QRgb IconGround = qRgb(255, 255, 255);
constexpr QRgb IconBlue = qRgb(0, 128, 255);
constexpr QRgb IconBrown = qRgb(128, 64, 0);

constexpr std::array<IconPixel, 13> IconPixels = {{
    {0, 0, IconGround, "top-left corner"},
    {31, 0, IconGround, "top-right corner"},
    {0, 31, IconGround, "bottom-left corner"},
    {31, 31, IconGround, "bottom-right corner"},
    {7, 12, IconGround, "inside the left lens"},
    {10, 8, IconBlue, "top of the left ring"},
    {21, 8, IconBrown, "top of the right ring"},
    {10, 13, IconBrown, "left cross, upper arm"},
    {8, 15, IconBrown, "left cross, left arm"},
    {21, 13, IconBlue, "right cross, upper arm"},
    {23, 15, IconBlue, "right cross, right arm"},
    // The rings are linked: brown passes over blue where they cross at the
    // top, blue over brown at the bottom.
    {16, 10, IconBrown, "upper crossing of the rings"},
    {15, 20, IconBlue, "lower crossing of the rings"},
}};

TEST(WindowIcon, IsTwoLinkedLensesInWhiteBlueAndBrown)
{
    const QImage icon = loadPicture(QStringLiteral("icon.xpm"));
    ASSERT_EQ(icon.size(), QSize(32, 32));
    expectOpaque(icon, "icon");
    const QSet<QRgb> expected = {IconGround, IconBlue, IconBrown};
    EXPECT_EQ(coloursOf(icon), expected);
    for (const IconPixel &p : IconPixels)
        EXPECT_EQ(icon.pixel(p.x, p.y), p.colour)
            << p.what << ": " << pixelText(icon, p.x, p.y).toStdString();
}

// The icon at each pixel size, where make_icons.sh writes it: the sizes of
// the icon theme are installed for the desktop, and 20 and 40 px, which only
// Windows asks for, sit beside the Windows icon.
constexpr std::array<int, 9> IconPixelSizes = {16, 20, 24, 32, 40, 48, 64, 128, 256};

QString iconFile(int size)
{
    const QString resources = QStringLiteral(STEREOAIM_RESOURCES);
    if (size == 20 || size == 40)
        return resources + QStringLiteral("/windows/%1x%1.png").arg(size);
    return resources + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size)
        + QStringLiteral(STEREOAIM_APP_ID ".png");
}

QImage loadIcon(int size)
{
    const QString file = iconFile(size);
    const QImage image(file);
    EXPECT_FALSE(image.isNull()) << file.toStdString() << " is missing or unreadable";
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The pixels of one colour that run on from (x, y) in the direction (dx, dy),
// (x, y) itself not counted.
int runFrom(const QImage &image, int x, int y, int dx, int dy, QRgb colour)
{
    int run = 0;
    for (int cx = x + dx, cy = y + dy; image.valid(cx, cy) && image.pixel(cx, cy) == colour;
         cx += dx, cy += dy)
        ++run;
    return run;
}

// A cross as the icon's 32-unit grid places it: its centre, in units from
// the top-left corner, and its colour. Each arm reaches 3.5 units from the
// centre.
struct IconCross {
    double x, y;
    QRgb colour;
    const char *what;
};

constexpr std::array<IconCross, 2> IconCrosses = {{
    {10.5, 15.5, IconBrown, "the left (blue) ring's brown cross"},
    {21.5, 15.5, IconBlue, "the right (brown) ring's blue cross"},
}};

class IconSize : public ::testing::TestWithParam<int> { };

TEST_P(IconSize, IsOpaqueInTheThreeColours)
{
    const int size = GetParam();
    const QImage icon = loadIcon(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    expectOpaque(icon, "icon");
    const QSet<QRgb> expected = {IconGround, IconBlue, IconBrown};
    EXPECT_EQ(coloursOf(icon), expected);
}

// Where a renderer drops a stroke thinner than a pixel, a cross loses an
// arm; drawn for its grid, each size keeps all four. A cross's centre is
// found within a unit of where the grid places it: a pixel of the cross's
// colour with a run of that colour going up, down, left and right, each at
// least most of an arm long (at least 2 px).
TEST_P(IconSize, ShowsBothCrossesWholeInTheOtherRingsColour)
{
    const int size = GetParam();
    const QImage icon = loadIcon(size);
    ASSERT_EQ(icon.size(), QSize(size, size));
    const double pixelsPerUnit = size / 32.0;
    const int leastArm = std::max(2, static_cast<int>(0.8 * 3.5 * pixelsPerUnit));
    const int reach = std::max(1, static_cast<int>(std::ceil(pixelsPerUnit)));

    for (const IconCross &cross : IconCrosses) {
        const int centreX = static_cast<int>(cross.x * pixelsPerUnit);
        const int centreY = static_cast<int>(cross.y * pixelsPerUnit);
        bool found = false;
        // The shortest arm of the best candidate, for the failure message.
        int bestShortest = -1;
        for (int y = centreY - reach; y <= centreY + reach && !found; ++y) {
            for (int x = centreX - reach; x <= centreX + reach && !found; ++x) {
                if (!icon.valid(x, y) || icon.pixel(x, y) != cross.colour)
                    continue;
                const int shortest = std::min({runFrom(icon, x, y, 0, -1, cross.colour),
                    runFrom(icon, x, y, 0, 1, cross.colour), runFrom(icon, x, y, -1, 0, cross.colour),
                    runFrom(icon, x, y, 1, 0, cross.colour)});
                bestShortest = std::max(bestShortest, shortest);
                found = shortest >= leastArm;
            }
        }
        EXPECT_TRUE(found) << size << " px: " << cross.what << " is not whole near pixel ("
                           << centreX << ", " << centreY << "): its shortest arm there is "
                           << bestShortest << " px, not " << leastArm << " or more";
    }
}

INSTANTIATE_TEST_SUITE_P(, IconSize, ::testing::ValuesIn(IconPixelSizes),
    [](const auto &info) { return std::to_string(info.param) + "px"; });

// The Windows icon's directory, read as Windows reads it: a 6-byte header
// (reserved 0, type 1 for an icon, the number of images) and a 16-byte entry
// for each image (width and height in a byte each, 0 for 256; the size and
// offset of its data in bytes, at 8 and 12), all little-endian.
struct IcoImage {
    int width, height;
    QByteArray data;
};

std::uint32_t littleEndian(const QByteArray &bytes, qsizetype at, int length)
{
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The images in file order, or nothing (with the failure added) where the
// directory is not an icon's or points outside the file.
std::optional<std::vector<IcoImage>> readIcoDirectory(const QByteArray &file)
{
    constexpr qsizetype HeaderSize = 6, EntrySize = 16;
    if (file.size() < HeaderSize || littleEndian(file, 0, 2) != 0 || littleEndian(file, 2, 2) != 1) {
        ADD_FAILURE() << "no icon header";
        return std::nullopt;
    }
    const qsizetype count = littleEndian(file, 4, 2);
    if (file.size() < HeaderSize + count * EntrySize) {
        ADD_FAILURE() << "the directory of " << count << " images runs past the file's end";
        return std::nullopt;
    }
    std::vector<IcoImage> images;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = HeaderSize + i * EntrySize;
        const auto side = [&](qsizetype at) {
            const int pixels = static_cast<std::uint8_t>(file[entry + at]);
            return pixels == 0 ? 256 : pixels;
        };
        const qsizetype length = littleEndian(file, entry + 8, 4);
        const qsizetype offset = littleEndian(file, entry + 12, 4);
        if (offset > file.size() || length > file.size() - offset) {
            ADD_FAILURE() << "image " << i << "'s data runs past the file's end";
            return std::nullopt;
        }
        images.push_back({side(0), side(1), file.mid(offset, length)});
    }
    return images;
}

// The sizes Windows asks of a program's icon: its small icon (title bar,
// lists) at 16, 20, 24 and 32 px for 100, 125, 150 and 200 %, its large
// icon (desktop, taskbar) at 32, 40, 48 and 64 px for the same, and 256 px
// for Explorer's largest views.
constexpr std::array<int, 8> WindowsIconSizes = {16, 20, 24, 32, 40, 48, 64, 256};

TEST(WindowsIcon, HoldsEverySizeWindowsAsksForAsItIsDrawn)
{
    QFile file(QStringLiteral(STEREOAIM_RESOURCES "/windows/stereoaim.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    const std::optional<std::vector<IcoImage>> images = readIcoDirectory(bytes);
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), WindowsIconSizes.size());

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), static_cast<int>(WindowsIconSizes.size()))
        << reader.errorString().toStdString();

    const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    for (std::size_t i = 0; i < WindowsIconSizes.size(); ++i) {
        const int size = WindowsIconSizes[i];
        const IcoImage &image = (*images)[i];
        SCOPED_TRACE(std::to_string(size) + " px, image " + std::to_string(i));
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
        if (size == 256) {
            // A PNG, in the 32-bit RGBA that Windows asks of one in an icon:
            // bit depth 8 and colour type 6 at bytes 24 and 25, in IHDR.
            ASSERT_GE(image.data.size(), 26);
            EXPECT_TRUE(image.data.startsWith(pngSignature));
            EXPECT_EQ(image.data.mid(12, 4), QByteArray("IHDR"));
            EXPECT_EQ(image.data[24], 8);
            EXPECT_EQ(image.data[25], 6);
        } else {
            // A bitmap with 32 bits a pixel: a 40-byte BITMAPINFOHEADER, its
            // height that of the picture and its mask together.
            ASSERT_GE(image.data.size(), 40);
            EXPECT_EQ(littleEndian(image.data, 0, 4), 40U);
            EXPECT_EQ(littleEndian(image.data, 4, 4), static_cast<std::uint32_t>(size));
            EXPECT_EQ(littleEndian(image.data, 8, 4), static_cast<std::uint32_t>(2 * size));
            EXPECT_EQ(littleEndian(image.data, 14, 2), 32U);
        }

        ASSERT_TRUE(reader.jumpToImage(static_cast<int>(i)));
        const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
        const QImage drawn = loadIcon(size);
        ASSERT_EQ(decoded.size(), drawn.size());
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing += decoded.pixel(x, y) != drawn.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels differ from " << iconFile(size).toStdString()
                                << " (rerun tools/make_icons.sh)";
    }
}

} // namespace
