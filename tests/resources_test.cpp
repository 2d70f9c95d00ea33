// The pictures that travel inside the window library: the aim marker, the
// zoom glyphs and the window icon, read back from the embedded resources.
// (The desktop's copies of the icon are checked by package_test.sh.)
//
// Loading a picture needs a QGuiApplication. The tests share one main()
// (support/TestMain.cpp), so a global test environment creates the
// application before the first test and destroys it after the last;
// listing the tests (--gtest_list_tests) runs no environment and so needs no
// display. The environment also registers the resources, as the window does:
// the window library is static, and its resource initialiser is linked only
// when referenced.

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QString>

#include <array>
#include <memory>
#include <ostream>
#include <string_view>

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

} // namespace
