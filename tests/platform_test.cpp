// Our layer over Qt: the application object and its exception report, the
// see-through marker, and the label that expands tabs.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "FontNote.h"
#include "TestApplication.h"
#include "platform/Application.h"
#include "platform/BarStyle.h"
#include "platform/Exception.h"
#include "platform/FileOpenDialog.h"
#include "platform/FramePicture.h"
#include "platform/MarkerPicture.h"
#include "platform/ScrollPane.h"
#include "platform/TabStopLabel.h"
#include "support/WaylandFrames.h"

namespace stereoaim {
namespace {

// This program's application object is ours, so that its notify() is the
// one under test.
Application &App()
{
    return TestApplication<Application>();
}

// Reads and closes the report box once it is shown; the test goes on
// after the box's own event loop ends.
struct ShownReport {
    QString title;
    QString message;
    bool shown = false;
};

void CloseReportWhenShown(ShownReport &report)
{
    QTimer::singleShot(0, &App(), [&report] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        report = {box->windowTitle(), box->text(), true};
        testing::CloseBetweenFrames(*box, [box] { box->accept(); });
    });
}

// An object whose handler of its own event throws, as a handler that fails
// would.  (Our window's handlers stop their exceptions themselves, since an
// exception that unwinds through Qt's own mouse handling leaks its state;
// this is the application's last line.)
class Throwing : public QObject {
public:
    static constexpr QEvent::Type Failing = QEvent::User;

    explicit Throwing(std::function<void()> fail) : fail_(std::move(fail)) {}

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == Failing)
            fail_();
        return QObject::event(event);
    }

private:
    std::function<void()> fail_;
};

TEST(ExceptionReport, ShowsTheMessageUnderTheApplicationTitle)
{
    App();
    struct Case {
        const char *what;
        std::exception_ptr error;
        QString message;
    };
    const Case cases[] = {
        {"ours", std::make_exception_ptr(Exception(QStringLiteral("Файл «a.bmp» не загружен."))),
         QStringLiteral("Файл «a.bmp» не загружен.")},
        {"allocation failure", std::make_exception_ptr(std::bad_alloc()),
         QStringLiteral("Недостаточно памяти")},
        {"another standard kind", std::make_exception_ptr(std::runtime_error("internal detail")),
         QStringLiteral("Действие не выполнено из-за внутренней ошибки: internal detail.")},
        {"standard, without a text", std::make_exception_ptr(std::runtime_error("")),
         QStringLiteral("Действие не выполнено из-за внутренней ошибки.")},
        {"not even std", std::make_exception_ptr(42), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ShownReport report;
        CloseReportWhenShown(report);
        ReportException(c.error);
        ASSERT_TRUE(report.shown);
        EXPECT_EQ(report.title, QStringLiteral("stereoaim"));
        EXPECT_EQ(report.message, c.message);
    }
}

TEST(ExceptionReport, ExceptionFromAnEventHandlerIsReportedAndTheLoopGoesOn)
{
    App();
    QStringList reported;
    SetExceptionReportHook([&](const QString &, const QString &message) { reported << message; });
    Throwing widget([] { throw Exception(QStringLiteral("сбой")); });
    QEvent failing(Throwing::Failing);
    EXPECT_FALSE(QApplication::sendEvent(&widget, &failing));
    // The loop still runs events after the failure.
    bool ran = false;
    QTimer::singleShot(0, &widget, [&ran] { ran = true; });
    QCoreApplication::processEvents();
    SetExceptionReportHook({});
    EXPECT_EQ(reported, QStringList{QStringLiteral("сбой")});
    EXPECT_TRUE(ran);
}

TEST(ExceptionReport, RunReportingStopsEveryExceptionAtTheHandler)
{
    App();
    QStringList reported;
    SetExceptionReportHook([&](const QString &, const QString &message) { reported << message; });
    RunReporting([] { throw Exception(QStringLiteral("первый")); });
    RunReporting([] { throw std::logic_error("второй"); });
    // As when a sample store or a decode buffer cannot be had.
    RunReporting([] { throw std::bad_alloc(); });
    bool ran = false;
    RunReporting([&ran] { ran = true; });
    SetExceptionReportHook({});
    EXPECT_EQ(reported,
              (QStringList{QStringLiteral("первый"),
                           QStringLiteral("Действие не выполнено из-за внутренней ошибки: второй."),
                           QStringLiteral("Недостаточно памяти")}));
    EXPECT_TRUE(ran);
}

TEST(Application, CaptionsCarryNoDisplayName)
{
    App();
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("stereoaim"));
    // A display name that was never set follows the application name; one
    // that was set, the platform appends to every caption (" — stereoaim").
    QApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("probe"));
    QApplication::setApplicationName(QStringLiteral("stereoaim"));
}

TEST(Application, LinksItsWindowsToTheDesktopEntryThatIsInstalled)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no desktop entries: a window shows the program's own icon and name";
#endif
    App();
    // Without the link a Wayland desktop shows a generic icon and no name
    // for the running window.
    const QString entry = QStringLiteral(STEREOAIM_TEST_DATA "/../../resources/%1.desktop")
                              .arg(QGuiApplication::desktopFileName());
    EXPECT_TRUE(QFileInfo::exists(entry)) << entry.toStdString();
}

// What Qt's own dialog and edit menu say.
QStringList QtTexts()
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    return {dialog.windowTitle(), buttons->button(QDialogButtonBox::Cancel)->text(),
            QCoreApplication::translate("QLineEdit", "Select All")};
}

TEST(Application, QtsOwnTextsAreRussianOrWithoutTheirFileEnglish)
{
    const QStringList russian{QStringLiteral("Открыть"), QStringLiteral("Отмена"),
                              QStringLiteral("Выделить всё")};
    const QStringList english{QStringLiteral("Open"), QStringLiteral("Cancel"),
                              QStringLiteral("Select All")};
    App();
    EXPECT_EQ(QtTexts(), russian) << "loaded when the application is made";

    const QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_FALSE(App().LoadQtTexts(empty.path()));
    EXPECT_EQ(QtTexts(), english);

    EXPECT_TRUE(App().LoadQtTexts(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    EXPECT_EQ(QtTexts(), russian);
}

TEST(MarkerPicture, ColourOfTheBottomLeftPixelIsSeeThrough)
{
    App();
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 0));
    picture.setPixel(1, 1, qRgb(2, 2, 2));
    picture.setPixel(2, 0, qRgb(255, 255, 255));
    QWidget ground;
    ground.resize(3, 3);
    ground.setAutoFillBackground(true);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, QColor(192, 220, 192));
    ground.setPalette(palette);
    MarkerPicture marker(&ground);
    marker.SetPicture(QPixmap::fromImage(picture));
    marker.setGeometry(0, 0, 3, 3);

    const QImage shown = ground.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixel(0, 0), qRgb(192, 220, 192)) << "pure black shows the ground";
    EXPECT_EQ(shown.pixel(0, 2), qRgb(192, 220, 192));
    EXPECT_EQ(shown.pixel(1, 1), qRgb(2, 2, 2)) << "near-black is drawn";
    EXPECT_EQ(shown.pixel(2, 0), qRgb(255, 255, 255));
}

TEST(FramePicture, ClickIsALeftPressAndReleaseOverThePicture)
{
    App();
    struct Case {
        const char *what;
        Qt::MouseButton button;
        QPointF release;
        int clicks;
    };
    const Case cases[] = {
        {"released over it", Qt::LeftButton, {7, 3}, 1},
        {"released outside", Qt::LeftButton, {-2, 3}, 0},
        {"released past the right edge", Qt::LeftButton, {10, 3}, 0},
        {"right button", Qt::RightButton, {7, 3}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FramePicture picture;
        picture.resize(10, 10);
        int clicks = 0;
        QObject::connect(&picture, &FramePicture::Clicked, [&clicks] { ++clicks; });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), c.button,
                          c.button, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, c.release, c.release, c.button,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&picture, &press);
        QApplication::sendEvent(&picture, &release);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(FramePicture, MovesReportPicturePixelsOutsideItToo)
{
    App();
    FramePicture picture;
    picture.resize(10, 10);
    QPoint reported;
    QObject::connect(&picture, &FramePicture::MouseMoved,
                     [&reported](int x, int y) { reported = {x, y}; });
    // Held-button moves past the edges arrive as they are; a fractional
    // position belongs to the pixel whose square holds it, one a rounding
    // error short of an edge (as Qt maps a pointer on it at 150 %) to the
    // pixel from that edge on, and one a device pixel short of it at 150 %
    // to the pixel before.
    for (const auto &[at, pixel] :
         {std::pair{QPointF(-1, 12), QPoint(-1, 12)},
          {QPointF(3.5, -0.5), QPoint(3, -1)},
          {QPointF(319.99999999999989, 239.99999999999989), QPoint(320, 240)},
          {QPointF(4 - 1.0 / 1.5, -1.0 / 1.5), QPoint(3, -1)}}) {
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&picture, &move);
        EXPECT_EQ(reported, pixel);
    }
}

// Another image paints its own pixels: one of the same size with the bands
// already worked out, one of another size at the same scale and size.
TEST(FramePicture, EachImagePaintsItsOwnPixels)
{
    App();
    FramePicture picture;
    picture.resize(12, 9);
    picture.SetMapping(2.0F, 4);
    const auto image = [](int width, int height, int seed) {
        QImage made(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                made.setPixel(x, y, qRgb(seed + 40 * x, seed + 50 * y, seed));
        return made;
    };
    for (const QImage &shown : {image(6, 4, 1), image(6, 4, 7), image(3, 2, 9)}) {
        SCOPED_TRACE(shown.width());
        picture.SetImage(shown);
        const QImage painted = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint at = picture.ImagePixelAt(x, y);
                ASSERT_EQ(painted.pixel(x, y), shown.pixel(at)) << x << ", " << y;
            }
    }
}

// Where two pictures differ: "" when they are alike, else their sizes or
// the first pixel that differs and how many do.
std::string PixelsApart(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + " x " + std::to_string(a.height()) + " and " +
               std::to_string(b.width()) + " x " + std::to_string(b.height());
    std::string first;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y) + " (" +
                        QColor::fromRgba(a.pixel(x, y)).name(QColor::HexArgb).toStdString() +
                        " against " +
                        QColor::fromRgba(b.pixel(x, y)).name(QColor::HexArgb).toStdString() + ")";
    return count == 0 ? "" : std::to_string(count) + " pixels, the first at " + first;
}

// A pane's bar paints, over what lies beneath it, every pixel that Qt's own
// bar paints, in each state it can be in: at one and at two device pixels a
// pixel, whole and in a part whose edges fall inside bands.
TEST(BarStyle, PaneBarsPaintAsQtsOwn)
{
    App();
    {
        ScrollPane pane;
        EXPECT_NE(dynamic_cast<BarStyle *>(pane.horizontalScrollBar()->style()), nullptr);
        EXPECT_NE(dynamic_cast<BarStyle *>(pane.verticalScrollBar()->style()), nullptr);
    }
    struct Case {
        const char *name;
        Qt::Orientation orientation;
        QSize size;
        int value;
        // A left button pressed on the handle: 0 none, 1 held, 2 let go.
        int press;
        bool enabled;
        QPoint hover; // (-1, -1): the pointer elsewhere
    };
    std::vector<Case> cases = {
        {"left end", Qt::Horizontal, {474, 16}, 0, 0, true, {-1, -1}},
        {"middle, handle held", Qt::Horizontal, {474, 16}, 700, 1, true, {-1, -1}},
        {"middle, handle let go", Qt::Horizontal, {474, 16}, 700, 2, true, {-1, -1}},
        {"right end, pointer on the arrow", Qt::Horizontal, {474, 16}, 1558, 0, true, {468, 8}},
        {"pointer on the handle", Qt::Horizontal, {474, 16}, 300, 0, true, {120, 8}},
        {"disabled", Qt::Horizontal, {474, 16}, 300, 0, false, {-1, -1}},
        {"top, pointer on the arrow", Qt::Vertical, {16, 305}, 0, 0, true, {8, 4}},
        {"middle, handle held", Qt::Vertical, {16, 305}, 600, 1, true, {-1, -1}},
        {"bottom, short bar", Qt::Vertical, {16, 61}, 1215, 0, true, {-1, -1}},
    };
    // Vertical bars are painted in bands of rows: the handle's outline is
    // cut by their edges at every place along the bar.
    for (int value = 0; value <= 1215; value += 45)
        cases.push_back(
            {"handle along the bar", Qt::Vertical, {16, 305}, value, 0, true, {-1, -1}});
    for (const Case &c : cases) {
        for (const auto &[ratio, format] : {std::pair(1.0, QImage::Format_ARGB32_Premultiplied),
                                            std::pair(2.0, QImage::Format_ARGB32_Premultiplied),
                                            std::pair(1.0, QImage::Format_RGB32)}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.value) +
                         (ratio > 1 ? ", two device pixels a pixel" : "") +
                         (format == QImage::Format_RGB32 ? ", opaque picture" : ""));
            const auto paint = [&c, ratio, format](bool ours) {
                auto *bar = new QScrollBar(c.orientation);
                if (ours)
                    BarStyle::Give(bar);
                // A background that shows through wherever the bar lets it.
                QWidget under;
                under.setAutoFillBackground(true);
                QPalette palette = under.palette();
                palette.setColor(QPalette::Window, QColor(200, 40, 120));
                under.setPalette(palette);
                under.resize(c.size + QSize(6, 6));
                bar->setParent(&under);
                bar->setGeometry(QRect(QPoint(3, 3), c.size));
                bar->setRange(0, c.orientation == Qt::Horizontal ? 1558 : 1215);
                bar->setPageStep(c.orientation == Qt::Horizontal ? 490 : 321);
                bar->setValue(c.value);
                bar->setEnabled(c.enabled);
                if (c.press > 0) {
                    QStyleOptionSlider option;
                    option.initFrom(bar);
                    option.orientation = bar->orientation();
                    option.minimum = bar->minimum();
                    option.maximum = bar->maximum();
                    option.sliderPosition = bar->sliderPosition();
                    option.sliderValue = bar->value();
                    option.pageStep = bar->pageStep();
                    option.singleStep = bar->singleStep();
                    if (c.orientation == Qt::Horizontal)
                        option.state |= QStyle::State_Horizontal;
                    const QPointF handle = bar->style()
                                               ->subControlRect(QStyle::CC_ScrollBar, &option,
                                                                QStyle::SC_ScrollBarSlider, bar)
                                               .center();
                    QMouseEvent down(QEvent::MouseButtonPress, handle, bar->mapToGlobal(handle),
                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(bar, &down);
                    if (c.press == 2) {
                        QMouseEvent up(QEvent::MouseButtonRelease, handle, bar->mapToGlobal(handle),
                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                        QCoreApplication::sendEvent(bar, &up);
                    }
                }
                if (c.hover.x() >= 0) {
                    QHoverEvent enter(QEvent::HoverEnter, c.hover, bar->mapToGlobal(c.hover),
                                      QPointF(-1, -1));
                    QCoreApplication::sendEvent(bar, &enter);
                    QHoverEvent move(QEvent::HoverMove, c.hover, bar->mapToGlobal(c.hover),
                                     c.hover);
                    QCoreApplication::sendEvent(bar, &move);
                }
                const auto render = [&under, ratio, format](const QRegion &region) {
                    QPixmapCache::clear();
                    QImage made((under.size() * ratio), format);
                    made.setDevicePixelRatio(ratio);
                    made.fill(Qt::black);
                    under.render(&made, QPoint(), region);
                    return made;
                };
                const QImage whole = render(QRegion(under.rect()));
                // A vertical bar in bands of 64 device rows at most.
                if (ours && c.orientation == Qt::Vertical) {
                    const int rows = static_cast<int>(c.size.height() * ratio);
                    EXPECT_EQ(dynamic_cast<const BarStyle *>(bar->style())->BandsPainted(),
                              (rows + 63) / 64);
                }
                // A part that starts and ends inside bands.
                const QRect part = c.orientation == Qt::Horizontal
                                       ? QRect(50, 0, 45, under.height())
                                       : QRect(0, 50, under.width(), 45);
                const QImage cut = render(QRegion(part));
                bar->setParent(nullptr);
                delete bar;
                return std::pair(whole, cut);
            };
            const auto [qts, qtsPart] = paint(false);
            const auto [ours, oursPart] = paint(true);
            EXPECT_EQ(PixelsApart(ours, qts), "");
            EXPECT_EQ(PixelsApart(oursPart, qtsPart), "");
        }
    }
}

// The close of a window races its frame on Wayland under Qt 6.4.2, and
// under no Qt from 6.4.3 on, however old the Qt the program was built with.
TEST(FileOpenDialog, WaitsForFramesOnlyWhereTheyRaceTheClose)
{
    struct Case {
        const char *platform;
        QVersionNumber qt;
        bool races;
    };
    const Case cases[] = {
        {"wayland", {6, 4, 2}, true},  {"wayland", {6, 4, 3}, false},
        {"wayland", {6, 8, 2}, false}, {"wayland", {6, 10}, false},
        {"xcb", {6, 4, 2}, false},     {"offscreen", {6, 4, 2}, false},
        {"windows", {6, 4, 2}, false}, {"wayland-egl", {6, 4, 2}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FramesRaceTheClose(QString::fromLatin1(c.platform), c.qt), c.races)
            << c.platform << " under Qt " << c.qt.toString().toStdString();
}

TEST(TabStopLabel, TabsAdvanceToStopsEightAverageWidthsApart)
{
    App();
    TabStopLabel label;
    // The table's face: Arial, or where a system has none, Liberation Sans.
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(11);
    label.setFont(font);
    // The classic average width of Arial at 11 pixels, which Liberation
    // Sans matches: stops every 40 pixels.
    EXPECT_EQ(label.AverageCharWidth(), 5) << FontNote(font);
    EXPECT_EQ(label.TabStopDistance(), 40.0) << FontNote(font);

    // A number after one tab starts at the first stop; lines break at CR LF.
    label.resize(280, 105);
    label.setText(QStringLiteral("\t8\r\n8"));
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto inkColumns = [&](int top, int bottom) {
        int first = -1;
        for (int x = 0; x < shown.width() && first < 0; ++x)
            for (int y = top; y < bottom; ++y)
                if (qGray(shown.pixel(x, y)) < 128) {
                    first = x;
                    break;
                }
        return first;
    };
    const int lineHeight = QFontMetrics(font).lineSpacing();
    const int firstLine = inkColumns(0, lineHeight);
    const int secondLine = inkColumns(lineHeight, 2 * lineHeight);
    ASSERT_GE(secondLine, 0) << "the second line is drawn below the first";
    EXPECT_NEAR(firstLine - secondLine, 40, 1) << FontNote(font);
}

} // namespace
} // namespace stereoaim
