// The main window driven through its controls: layout, defaults, loading,
// the cursor, aiming, the difference table, zoom, blinking, and the run
// that makes the window.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "DesktopCentring.h"
#include "FontNote.h"
#include "FrameImage.h"
#include "Startup.h"
#include "WidgetTesting.h"
#include "geometry/Geometry.h"
#include "platform/FileOpenDialog.h"
#include "platform/FramePicture.h"
#include "platform/MarkerPicture.h"
#include "platform/TabStopLabel.h"
#include "support/BmpBuilder.h"
#include "support/UnreadableFile.h"

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// A system out of memory, as the window meets it: once the window has
// shown, it cannot make real the pages of the large blocks that it maps zero
// at start.  This program's madvise stands in for the C library's, refuses
// to make real every block of at least RefusedBlockBytes, as the kernel
// does when it has not the memory, and passes everything else on.
#define STEREOAIM_REFUSES_MEMORY 1
namespace {
std::atomic<std::size_t> RefusedBlockBytes{std::numeric_limits<std::size_t>::max()};
std::atomic<int> Refusals{0};
} // namespace

extern "C" int madvise(void *address, std::size_t bytes, int advice) noexcept
{
    if (advice == MADV_POPULATE_WRITE && bytes >= RefusedBlockBytes.load()) {
        ++Refusals;
        errno = ENOMEM;
        return -1;
    }
    return static_cast<int>(syscall(SYS_madvise, address, bytes, advice));
}
#endif

namespace stereoaim::testing {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        form = MakeForm();
    }

    // Tests that only read state leave the window hidden. The blinking stops
    // with both markers shown; a test that needs a marker hidden hides it.
    void Show()
    {
        ASSERT_NO_FATAL_FAILURE(ShowStill(*form));
        W("Image3")->show();
        W("Image4")->show();
    }

    QTimer *Timer() const { return form->findChild<QTimer *>(QStringLiteral("Timer1")); }

    QWidget *W(const char *name) const { return Control<QWidget>(*form, name); }
    QString EditText(const char *name) const { return Text(*form, name); }
    QString LabelText(const char *name) const { return Control<QLabel>(*form, name)->text(); }
    ScrollPane *Pane(const char *name) const { return Control<ScrollPane>(*form, name); }

    void ClickButton(const char *name) { Control<QPushButton>(*form, name)->click(); }

    struct SideState;
    SideState StateOf(int side) const;

    // Shows the window, loads a 640 x 480 frame into the side, zooms it in
    // once and aims where the pane must scroll: every part of the side's
    // state then differs from what a load would reset it to.
    void LoadZoomAndAim(int side)
    {
        ASSERT_NO_FATAL_FAILURE(Show());
        LoadFrame(*form, side == 1 ? "Button1" : "Button2", {.width = 640, .height = 480});
        ClickButton(side == 1 ? "BitBtn2" : "BitBtn4");
        ClickOver(*form, side == 1 ? "Image1" : "Image2", {400, 250});
        ScrollPane *pane = Pane(side == 1 ? "ScrollBox1" : "ScrollBox2");
        ASSERT_GT(pane->HorzPosition(), 0);
        ASSERT_GT(pane->VertPosition(), 0);
    }

    FormPtr form;
};

// What a side shows and holds, its samples aside.
struct WindowTest::SideState {
    QString aimX, aimY;
    int horzPosition = 0, vertPosition = 0;
    std::uint32_t scaleBits = 0;
    QPoint markerPlace;
    bool markerHidden = false;
    QSize pictureSize;
    QImage picture;
    QString sizeText;
    std::int32_t frameWidth = 0, frameHeight = 0;

    bool operator==(const SideState &) const = default;

    friend void PrintTo(const SideState &state, std::ostream *out)
    {
        *out << "aim (" << state.aimX.toStdString() << ", " << state.aimY.toStdString()
             << "), scroll (" << state.horzPosition << ", " << state.vertPosition
             << "), scale bits " << std::hex << state.scaleBits << std::dec << ", marker ("
             << state.markerPlace.x() << ", " << state.markerPlace.y() << ")"
             << (state.markerHidden ? " hidden" : " shown") << ", picture "
             << state.pictureSize.width() << " x " << state.pictureSize.height() << " showing "
             << state.picture.width() << " x " << state.picture.height() << ", size text \""
             << state.sizeText.toStdString() << "\", frame " << state.frameWidth << " x "
             << state.frameHeight;
    }
};

WindowTest::SideState WindowTest::StateOf(int side) const
{
    const bool left = side == 1;
    const ScrollPane *pane = Pane(left ? "ScrollBox1" : "ScrollBox2");
    return {.aimX = EditText(left ? "Edit4" : "Edit8"),
            .aimY = EditText(left ? "Edit5" : "Edit9"),
            .horzPosition = pane->HorzPosition(),
            .vertPosition = pane->VertPosition(),
            .scaleBits = std::bit_cast<std::uint32_t>(form->Scale(side)),
            .markerPlace =
                MarkerPlace(*form, left ? "ScrollBox1" : "ScrollBox2", left ? "Image3" : "Image4"),
            .markerHidden = W(left ? "Image3" : "Image4")->isHidden(),
            .pictureSize = W(left ? "Image1" : "Image2")->size(),
            .picture = Control<FramePicture>(*form, left ? "Image1" : "Image2")->Image(),
            .sizeText = LabelText(left ? "Label17" : "Label18"),
            .frameWidth = form->CurrentFrameWidth(),
            .frameHeight = form->CurrentFrameHeight()};
}

// A copy of a side's whole store.
std::vector<std::int32_t> SamplesOf(TForm1 &form, int side)
{
    const SampleStore &store = form.Samples(side);
    return {store.Data(), store.Data() + SampleStore::Count};
}

bool SameSamples(TForm1 &form, int side, const std::vector<std::int32_t> &samples)
{
    return std::equal(samples.begin(), samples.end(), form.Samples(side).Data());
}

std::uint32_t Bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// ---------------------------------------------------------------- layout --

struct ControlRow {
    const char *name;
    const char *className;
    const char *parent;
    QRect geometry;
    const char *text;     // nullptr: not checked
    const char *toolTip;  // "" for none
};

const ControlRow Layout[] = {
    {"PageControl1", "QTabWidget", "Form1", {0, 0, 1016, 561}, nullptr, ""},
    {"Edit1", "QLineEdit", "Form1", {184, 0, 0, 21}, nullptr, ""},
    {"Label1", "QLabel", "TabSheet1", {8, 8, 177, 13}, "Загрузите до 2048 >< 1536 .bmp", ""},
    {"Button1", "QPushButton", "TabSheet1", {208, 1, 89, 25}, "Загрузить", "Загрузите левый кадр"},
    {"Button2", "QPushButton", "TabSheet1", {704, 1, 89, 25}, "Загрузить", "Загрузите правый кадр"},
    {"ScrollBox1", "stereoaim::ScrollPane", "TabSheet1", {0, 30, 500, 329}, nullptr, ""},
    {"ScrollBox2", "stereoaim::ScrollPane", "TabSheet1", {504, 30, 500, 329}, nullptr, ""},
    {"Image1", "stereoaim::FramePicture", "ScrollBox1Content", {0, 0, 490, 321}, nullptr,
     "Щёлкните для прицеливания"},
    {"Image2", "stereoaim::FramePicture", "ScrollBox2Content", {0, 0, 490, 321}, nullptr,
     "Щёлкните для прицеливания"},
    {"Image3", "stereoaim::MarkerPicture", "ScrollBox1Content", {-7, -7, 17, 17}, nullptr, ""},
    {"Image4", "stereoaim::MarkerPicture", "ScrollBox2Content", {-7, -7, 17, 17}, nullptr, ""},
    {"Edit2", "QLineEdit", "TabSheet1", {24, 360, 57, 21}, "0", "Координата Х курсора"},
    {"Edit3", "QLineEdit", "TabSheet1", {112, 360, 57, 21}, "0", "Координата У курсора"},
    {"BitBtn2", "QPushButton", "TabSheet1", {176, 360, 81, 33}, "", "Увеличить"},
    {"BitBtn3", "QPushButton", "TabSheet1", {264, 360, 83, 33}, "", "Уменьшить"},
    {"Edit4", "QLineEdit", "TabSheet1", {360, 360, 57, 21}, "1", "Координата Х прицела"},
    {"Edit5", "QLineEdit", "TabSheet1", {432, 360, 57, 21}, "240", "Координата У прицела"},
    {"Edit6", "QLineEdit", "TabSheet1", {536, 360, 57, 21}, "0", "Координата Х курсора"},
    {"Edit7", "QLineEdit", "TabSheet1", {624, 360, 57, 21}, "0", "Координата У курсора"},
    {"BitBtn4", "QPushButton", "TabSheet1", {688, 360, 81, 33}, "", "Увеличить"},
    {"BitBtn5", "QPushButton", "TabSheet1", {776, 360, 81, 33}, "", "Уменьшить"},
    {"Edit8", "QLineEdit", "TabSheet1", {864, 360, 57, 21}, "1", "Координата Х прцела"},
    {"Edit9", "QLineEdit", "TabSheet1", {936, 360, 57, 21}, "240", "Координата У прицела"},
    {"Label6", "stereoaim::TabStopLabel", "TabSheet1", {376, 400, 280, 105}, "",
     "Окрестность разностей прицела"},
};

TEST_F(WindowTest, EveryControlStandsWhereTheFormPutsIt)
{
    for (const ControlRow &row : Layout) {
        SCOPED_TRACE(row.name);
        QWidget *widget = W(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromUtf8(row.parent));
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
        if (row.text == nullptr)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            EXPECT_EQ(edit->text(), QString::fromUtf8(row.text));
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            EXPECT_EQ(label->text(), QString::fromUtf8(row.text));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        }
    }
}

TEST_F(WindowTest, WindowSettingsFormulaCaptionsAndCursors)
{
    Show();
    EXPECT_EQ(form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(form->size(), QSize(1016, 538));
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Исследование попадания точек") +
                                               QString(49, QLatin1Char(' ')) +
                                               QStringLiteral("(сайт ")));
    EXPECT_EQ(Control<QTabWidget>(*form, "PageControl1")->tabText(0), QStringLiteral("Стереопара"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_EQ(W("Label6")->font().pixelSize(), 11);
    // The stand-in font keeps the fixed-size caption whole and its line
    // within the 13-pixel labels.
    const QFontMetrics metrics(W("Label1")->font());
    EXPECT_LE(metrics.horizontalAdvance(LabelText("Label1")), W("Label1")->width())
        << FontNote(W("Label1")->font());
    EXPECT_LE(metrics.height(), 13) << FontNote(W("Label1")->font());

    EXPECT_EQ(LabelText("Label8"), QStringLiteral("Разность = по модулю(Rлевый - Rправый) +"));
    EXPECT_EQ(LabelText("Label7"), QStringLiteral("по модулю(Gлевый - Gправый) +"));
    EXPECT_EQ(LabelText("Label9"), QStringLiteral("по модулю(Bлевый - Bправый)"));
    EXPECT_EQ(W("Label8")->pos(), QPoint(32, 424));
    EXPECT_EQ(W("Label7")->pos(), QPoint(92, 448));
    EXPECT_EQ(W("Label9")->pos(), QPoint(92, 472));
    for (const char *name : {"Label2", "Label4"})
        EXPECT_EQ(LabelText(name), QStringLiteral("X"));
    for (const char *name : {"Label3", "Label5"})
        EXPECT_EQ(LabelText(name), QStringLiteral("Y"));

    for (const char *name : {"Image1", "Image2", "Image3", "Image4"})
        EXPECT_EQ(W(name)->cursor().shape(), Qt::CrossCursor) << name;
    for (const char *name : {"Button1", "Button2"})
        EXPECT_EQ(W(name)->cursor().shape(), Qt::PointingHandCursor) << name;
    for (const char *name : {"Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
        EXPECT_TRUE(Control<QLineEdit>(*form, name)->isReadOnly()) << name;

    // Every visible control lies within the part of the page that shows.
    const QRect shown = W("TabSheet1")->rect().intersected(
        QRect(W("TabSheet1")->mapFrom(form.get(), QPoint(0, 0)), form->size()));
    for (QWidget *child : W("TabSheet1")->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(shown.contains(child->geometry())) << child->objectName().toStdString();
}

// A window smaller than the test platform's 800 x 800 screen, which moves a
// window back onto it when the window would stand off its left edge.
TEST(DesktopCentring, WholeFrameIsCentredOnTheDesktop)
{
    TestApplication();
    QWidget window;
    window.setFixedSize(300, 200);
    CentreOnDesktop(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    // As much of the desktop lies beside the frame on one side as on the
    // other, to the pixel that an odd difference leaves over.
    const auto centred = [&] {
        const QRect frame = window.frameGeometry();
        const int left = frame.left() - desktop.left();
        const int right = desktop.right() - frame.right();
        const int top = frame.top() - desktop.top();
        const int bottom = desktop.bottom() - frame.bottom();
        return std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1;
    };
    ASSERT_NE(window.frameGeometry().size(), window.size()) << "the test platform draws a frame";
    EXPECT_TRUE(QTest::qWaitFor(centred, 2000));
    CloseBetweenFrames(window, [&window] { window.hide(); });
}

TEST_F(WindowTest, TabStopsFollowTheForm)
{
    const char *order[] = {"Button1", "Button2", "Edit2", "Edit3",   "Edit4",   "Edit5",
                           "Edit6",   "Edit7",   "Edit8", "Edit9",   "BitBtn2", "BitBtn3",
                           "BitBtn4", "BitBtn5"};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget *next = W(order[i])->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        EXPECT_EQ(next->objectName(), QString::fromLatin1(order[i + 1]));
    }
    EXPECT_EQ(W("ScrollBox1")->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, TableColumnsOfThreeDigitsFitTheLabel)
{
    auto *table = Control<TabStopLabel>(*form, "Label6");
    const qreal stop = table->TabStopDistance();
    EXPECT_GE(stop, table->fontMetrics().horizontalAdvance(QStringLiteral("768 ")))
        << FontNote(table->font());
    EXPECT_LE(7 * stop, 280.0) << "seven columns must fit the 280-pixel box; "
                               << FontNote(table->font());
}

// -------------------------------------------------------------- defaults --

TEST_F(WindowTest, StartsWithTheDefaults)
{
    EXPECT_EQ(LabelText("Label1"), QStringLiteral("Загрузите до 2048 >< 1536 .bmp"));
    for (const char *name : {"Edit2", "Edit3", "Edit6", "Edit7"})
        EXPECT_EQ(EditText(name), QStringLiteral("0")) << name;
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("1"));
    EXPECT_EQ(EditText("Edit5"), QStringLiteral("240"));
    EXPECT_EQ(EditText("Edit8"), QStringLiteral("1"));
    EXPECT_EQ(EditText("Edit9"), QStringLiteral("240"));
    EXPECT_EQ(LabelText("Label6"), QString());
    EXPECT_EQ(LabelText("Label17"), QString());
    EXPECT_EQ(LabelText("Label18"), QString());
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(-7, -7));
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox2", "Image4"), QPoint(-7, -7));
    EXPECT_EQ(form->CurrentFrameWidth(), 320);
    EXPECT_EQ(form->CurrentFrameHeight(), 240);
    EXPECT_EQ(form->Scale(1), 1.0F);
    EXPECT_EQ(form->Scale(2), 1.0F);
    for (int side : {1, 2}) {
        const SampleStore &store = form->Samples(side);
        std::int32_t any = 0;
        for (std::size_t i = 0; i < SampleStore::Count; ++i)
            any |= store.Data()[i];
        EXPECT_EQ(any, 0) << "side " << side;
    }
    auto *timer = form->findChild<QTimer *>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 800);
}

// --------------------------------------------------------------- loading --

TEST_F(WindowTest, LoadShowsTheFrame640PixelsWideAndResetsTheSide)
{
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    EXPECT_EQ(Bits(form->Scale(1)), Bits(1.0000015497207642F));
    EXPECT_EQ(W("Image1")->size(), QSize(640, 480));
    EXPECT_EQ(Pane("ScrollBox1")->HorzPosition(), 0);
    EXPECT_EQ(Pane("ScrollBox1")->VertPosition(), 0);
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(-7, -7));
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("1"));
    EXPECT_EQ(EditText("Edit5"), QStringLiteral("480"));
    EXPECT_EQ(LabelText("Label17"), QStringLiteral("640 >< 480"));
    EXPECT_FALSE(EditText("Edit1").isEmpty());
    // The samples, bottom row first, blue green red.
    const SampleStore &store = form->Samples(1);
    for (const auto &[x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {317, 211}}) {
        const Bgr colour = PatternPixel(x, y);
        EXPECT_EQ(store.At(x, y, 0), colour.blue);
        EXPECT_EQ(store.At(x, y, 1), colour.green);
        EXPECT_EQ(store.At(x, y, 2), colour.red);
    }
    // The other side is untouched.
    EXPECT_EQ(LabelText("Label18"), QString());
    EXPECT_EQ(form->Scale(2), 1.0F);
    EXPECT_EQ(W("Image2")->size(), QSize(490, 321));
}

TEST_F(WindowTest, PictureSizeIsTruncatedProduct)
{
    struct Case {
        std::int32_t width, height;
        float scale;
        QSize picture;
    };
    for (const Case &c : {Case{1366, 768, 0.46852195262908936F, {640, 359}},
                          Case{2048, 1536, 0.3125004768371582F, {640, 480}},
                          Case{3, 2, 0.0F, {640, 426}}}) {
        SCOPED_TRACE(c.width);
        LoadFrame(*form, "Button2", {.width = c.width, .height = c.height});
        if (c.scale != 0.0F) {
            EXPECT_EQ(Bits(form->Scale(2)), Bits(c.scale));
        }
        EXPECT_EQ(W("Image2")->size(), c.picture);
        EXPECT_EQ(LabelText("Label18"),
                  QStringLiteral("%1 >< %2").arg(c.width).arg(c.height));
    }
}

TEST_F(WindowTest, OversizedFramesAreRefusedSilentlyAndLeaveTheSideAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(LoadZoomAndAim(1));
    const SideState before = StateOf(1);
    const std::vector<std::int32_t> samples = SamplesOf(*form, 1);
    ReportCatcher reports;
    for (const BmpLayout &layout : {BmpLayout{.width = 2049, .height = 10},
                                BmpLayout{.width = 2048, .height = 1537}}) {
        SCOPED_TRACE(layout.width);
        LoadFrame(*form, "Button1", layout);
        EXPECT_EQ(form->CurrentFrameWidth(), 640) << "an accepted width alone changes nothing";
        EXPECT_EQ(StateOf(1), before);
        EXPECT_TRUE(SameSamples(*form, 1, samples));
    }
    EXPECT_TRUE(reports.messages.isEmpty());
}

TEST_F(WindowTest, RefusedFilesAreReportedAndLeaveTheSideAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(LoadZoomAndAim(2));
    const SideState before = StateOf(2);
    const std::vector<std::int32_t> samples = SamplesOf(*form, 2);
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"zero width", MakeBmp({.width = 0, .height = 5})},
        {"a signature and nothing else", PngSignatureFile()},
        {"32-bit cut off", Cut(MakeBmp({.width = 5, .height = 5, .bitsPerPixel = 32}), 100)},
        {"cut inside the header", Cut(MakeBmp({.width = 5, .height = 5}), 20)},
        {"empty", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportCatcher reports;
        TempFile file(c.bytes);
        LoadThroughDialog(*form, "Button2", file.Path());
        ASSERT_EQ(reports.messages.size(), 1);
        EXPECT_TRUE(reports.messages[0].contains(QString::fromStdString(file.Path())));
        EXPECT_EQ(EditText("Edit1"), QString::fromStdString(file.Path()));
        EXPECT_EQ(StateOf(2), before);
        EXPECT_TRUE(SameSamples(*form, 2, samples));
    }
}

TEST_F(WindowTest, UnreadableFileIsReported)
{
    ReportCatcher reports;
    const UnreadableFile file;
    LoadThroughDialog(*form, "Button1", file.Path());
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_EQ(form->CurrentFrameWidth(), 320);
    EXPECT_EQ(W("Image1")->size(), QSize(490, 321));
}

TEST_F(WindowTest, PathsShowWithTheSystemsSeparators)
{
#if !defined(_WIN32)
    GTEST_SKIP() << "only Windows separates folders otherwise than Qt does, with \\";
#endif
    // Qt gives the dialog's choice with forward slashes, which a Windows user
    // does not write; Edit1 and the refusal show C:\...\name.
    TempFile file(std::vector<std::uint8_t>{});
    const QString native = QString::fromStdString(file.Path());
    ASSERT_TRUE(native.contains(u'\\')) << file.Path();
    ReportCatcher reports;
    LoadThroughDialog(*form, "Button1", QDir::fromNativeSeparators(native).toStdString());
    EXPECT_EQ(EditText("Edit1"), native);
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].contains(native)) << reports.messages[0].toStdString();
}

TEST_F(WindowTest, CancelledDialogChangesNothing)
{
    Control<QLineEdit>(*form, "Edit1")->setText(QStringLiteral("typed"));
    LoadThroughDialog(*form, "Button1", "");
    EXPECT_EQ(EditText("Edit1"), QStringLiteral("typed"));
    EXPECT_EQ(LabelText("Label17"), QString());
    EXPECT_EQ(form->CurrentFrameWidth(), 320);
}

TEST_F(WindowTest, CutOffFileLoadsWithMissingSamplesShownInOneColour)
{
    const BmpLayout layout{.width = 4, .height = 4};
    // Two whole rows and one pixel of the third.
    const auto bytes = Cut(MakeBmp(layout), PixelDataOffset(layout) + 2 * RowStride(4) + 3);
    TempFile file(bytes);
    LoadThroughDialog(*form, "Button1", file.Path());
    const SampleStore &store = form->Samples(1);
    EXPECT_EQ(store.At(0, 2, 0), PatternPixel(0, 2).blue);
    EXPECT_EQ(store.At(1, 2, 0), -1);
    EXPECT_EQ(store.At(3, 3, 2), -1);
    const QImage image = Control<FramePicture>(*form, "Image1")->Image();
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 255)); // magenta where a sample is missing
    EXPECT_EQ(image.pixel(0, 1), qRgb(PatternPixel(0, 2).red, PatternPixel(0, 2).green,
                                       PatternPixel(0, 2).blue));
}

TEST_F(WindowTest, BitmapWithV5HeaderIsReadFromItsPixelOffset)
{
    const BmpLayout layout{.width = 5, .height = 3, .infoHeaderSize = 124};
    LoadFrame(*form, "Button1", layout);
    EXPECT_EQ(LabelText("Label17"), QStringLiteral("5 >< 3"));
    for (std::int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(form->Samples(1).At(x, 2, 1), PatternPixel(x, 2).green);
}

// Names in other scripts than Latin, a space among them, reach the reader
// as they are, whatever the system's own encoding of names.
TEST_F(WindowTest, FileNamesInAnyScriptLoad)
{
    std::int32_t width = 5;
    for (const char *name : {"левый кадр.bmp", "θέα.bmp", "左眼.bmp"}) {
        SCOPED_TRACE(name);
        ReportCatcher reports;
        const BmpLayout layout{.width = ++width, .height = 3};
        TempFile file(MakeBmp(layout), std::string("-") + name);
        LoadThroughDialog(*form, "Button1", file.Path());
        EXPECT_EQ(reports.messages, QStringList());
        EXPECT_EQ(EditText("Edit1"), QString::fromStdString(file.Path()));
        EXPECT_EQ(LabelText("Label17"), QString::number(width) + QStringLiteral(" >< 3"));
        EXPECT_EQ(form->Samples(1).At(width - 1, 2, 2), PatternPixel(width - 1, 2).red);
    }
}

// The same pixels as a PNG file: Qt writes it, our reader decodes it.
std::vector<std::uint8_t> PngOf(const BmpLayout &layout)
{
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    for (std::int32_t y = 0; y < layout.height; ++y)
        for (std::int32_t x = 0; x < layout.width; ++x) {
            const Bgr colour = layout.pixel(x, y);
            image.setPixel(x, layout.height - 1 - y, qRgb(colour.red, colour.green, colour.blue));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

TEST_F(WindowTest, OtherFileFormatsGiveTheTableOfTheir24BitConversions)
{
    Show();
    const BmpLayout left{.width = 64, .height = 48};
    BmpLayout right = left;
    right.pixel = [](std::int32_t x, std::int32_t y) { return PatternPixel(x + 2, y); };
    const auto table = [&](const std::vector<std::uint8_t> &leftBytes,
                           const std::vector<std::uint8_t> &rightBytes, const char *suffix) {
        TempFile leftFile(leftBytes, suffix), rightFile(rightBytes, suffix);
        LoadThroughDialog(*form, "Button1", leftFile.Path());
        LoadThroughDialog(*form, "Button2", rightFile.Path());
        ClickOver(*form, "Image1", {300, 200});
        ClickOver(*form, "Image2", {300, 200});
        return LabelText("Label6");
    };
    const QString expected = table(MakeBmp(left), MakeBmp(right), ".bmp");
    ASSERT_EQ(EditText("Edit4"), QStringLiteral("30"));
    ASSERT_FALSE(expected.contains(QStringLiteral("768"))) << "every cell inside the frame";

    EXPECT_EQ(table(PngOf(left), PngOf(right), ".png"), expected) << "PNG";
    const auto with = [](BmpLayout layout, auto change) {
        change(layout);
        return MakeBmp(layout);
    };
    const auto v5 = [](BmpLayout &layout) { layout.infoHeaderSize = 124; };
    const auto rgb32 = [](BmpLayout &layout) { layout.bitsPerPixel = 32; };
    const auto topDown = [](BmpLayout &layout) { layout.topDown = true; };
    EXPECT_EQ(table(with(left, v5), with(right, v5), ".bmp"), expected) << "V5 header";
    EXPECT_EQ(table(with(left, rgb32), with(right, rgb32), ".bmp"), expected) << "32 bits";
    EXPECT_EQ(table(with(left, topDown), with(right, topDown), ".bmp"), expected) << "top-down";
}

TEST_F(WindowTest, PictureIsDrawnPixelTrueAtTheLoadScale)
{
    LoadFrame(*form, "Button1", {.width = 1366, .height = 768});
    auto *picture = Control<FramePicture>(*form, "Image1");
    const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(640, 359));
    const float scale = form->Scale(1);
    for (int y = 0; y < shown.height(); y += 7) {
        for (int x = 0; x < shown.width(); x += 3) {
            const std::int32_t column = std::min(ShownColumnAt(x, scale) - 1, 1365);
            const std::int32_t row = std::clamp(ShownRowAt(y, scale, 768) - 1, 0, 767);
            const Bgr colour = PatternPixel(column, row);
            ASSERT_EQ(shown.pixel(x, y), qRgb(colour.red, colour.green, colour.blue))
                << x << "," << y;
        }
    }
}


// ---------------------------------------------------- cursor and aiming --

// The table text for a grid given row by row.
QString TableText(const std::vector<std::vector<int>> &rows)
{
    QString text;
    for (const auto &row : rows) {
        for (int cell : row)
            text += QString::number(cell) + QLatin1Char('\t');
        text += QStringLiteral("\r\n");
    }
    return text;
}

TEST_F(WindowTest, MouseMovesShowThePixelUnderThePointer)
{
    Show();
    MoveOver(*form, "Image1", {100, 100});
    EXPECT_EQ(EditText("Edit2"), QStringLiteral("101"));
    EXPECT_EQ(EditText("Edit3"), QStringLiteral("140"));
    MoveOver(*form, "Image1", {319, 241});
    EXPECT_EQ(EditText("Edit2"), QStringLiteral("320"));
    EXPECT_EQ(EditText("Edit3"), QStringLiteral("0")) << "240.999 - 241 truncates toward zero";
    // The right picture reads its own scale but the shared frame height.
    LoadFrame(*form, "Button1", {.width = 320, .height = 240});
    LoadFrame(*form, "Button2", {.width = 640, .height = 480});
    MoveOver(*form, "Image1", {30, 0});
    EXPECT_EQ(EditText("Edit3"), QStringLiteral("480"));
    MoveOver(*form, "Image2", {20, 20});
    EXPECT_EQ(EditText("Edit6"), QStringLiteral("20"));
    EXPECT_EQ(EditText("Edit7"), QStringLiteral("460"));
    EXPECT_EQ(EditText("Edit2"), QStringLiteral("15")) << "the other side keeps its cursor";
}

TEST_F(WindowTest, ClickAimsTheCursorPixelCentresThePaneAndShowsTheTable)
{
    Show();
    ClickOver(*form, "Image1", {100, 100});
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("101"));
    EXPECT_EQ(EditText("Edit5"), QStringLiteral("140"));
    EXPECT_EQ(Pane("ScrollBox1")->HorzPosition(), 0) << "request -223 clamps to 0";
    EXPECT_EQ(Pane("ScrollBox1")->VertPosition(), 0);
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(92, 92));
    const std::vector<int> outside(7, 768), edge{768, 768, 768, 0, 0, 0, 0};
    EXPECT_EQ(LabelText("Label6").size(), 178);
    EXPECT_EQ(LabelText("Label6"), TableText({outside, outside, outside, edge, edge, edge, edge}));
    // The right side is untouched.
    EXPECT_EQ(EditText("Edit8"), QStringLiteral("1"));
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox2", "Image4"), QPoint(-7, -7));
}

TEST_F(WindowTest, TableComparesTheLeftAimWithTheRightNeighbourhood)
{
    Show();
    const auto flat = [](Bgr colour) { return [colour](std::int32_t, std::int32_t) { return colour; }; };
    LoadFrame(*form, "Button1", {.width = 640, .height = 480, .pixel = flat({10, 20, 30})});
    LoadFrame(*form, "Button2", {.width = 640, .height = 480, .pixel = flat({40, 10, 30})});
    ClickOver(*form, "Image2", {100, 100});
    ClickOver(*form, "Image1", {100, 100});
    const std::vector<int> forty(7, 40);
    EXPECT_EQ(LabelText("Label6"), TableText({forty, forty, forty, forty, forty, forty, forty}));
}

TEST_F(WindowTest, AimTextThatIsNoNumberIsReportedAndLeavesThePreviousTable)
{
    Show();
    ClickOver(*form, "Image1", {100, 100});
    const QString table = LabelText("Label6");
    ASSERT_FALSE(table.isEmpty());
    // No load or aim writes such a text; only a program can.
    Control<QLineEdit>(*form, "Edit9")->setText(QStringLiteral("x"));
    ReportCatcher reports;
    ClickOver(*form, "Image1", {150, 100});
    ASSERT_EQ(reports.messages.size(), 1);
    EXPECT_TRUE(reports.messages[0].contains(QStringLiteral("«x»")));
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("151")) << "the aim itself was made";
    EXPECT_EQ(LabelText("Label6"), table);
}

#if defined(STEREOAIM_REFUSES_MEMORY)
// The memory is made real on a thread after the first paint; what the
// system could not give there is reported once, to whichever load or aim
// comes first, and the window goes on with its pages made real as they are
// written.
TEST_F(WindowTest, MemoryRefusedAfterTheFirstPaintIsReportedOnceAndTheWindowGoesOn)
{
    struct Case {
        const char *what;
        std::size_t refusedFrom; // bytes
    };
    const Case cases[] = {
        // The pictures are made real first, then the stores.
        {"the pictures' memory", FramePixels::Capacity * sizeof(std::uint32_t)},
        {"the stores' memory alone", SampleStore::Bytes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form = MakeForm();
        ReportCatcher reports;
        Refusals = 0;
        RefusedBlockBytes = c.refusedFrom;
        Show();
        ASSERT_TRUE(QTest::qWaitFor([] { return Refusals > 0; }));
        ClickOver(*form, "Image1", {100, 100});
        LoadFrame(*form, "Button1",
                  {.width = 640,
                   .height = 480,
                   .pixel = [](std::int32_t, std::int32_t) { return Bgr{10, 20, 30}; }});
        ClickOver(*form, "Image1", {100, 100});
        ClickOver(*form, "Image1", {150, 100});
        RefusedBlockBytes = std::numeric_limits<std::size_t>::max();
        EXPECT_EQ(reports.messages, QStringList{QStringLiteral("Недостаточно памяти")});
        EXPECT_EQ(form->Samples(1).At(639, 479, 2), 30);
        // The loaded colour against the right side's zeros: 10 + 20 + 30.
        EXPECT_TRUE(LabelText("Label6").contains(QStringLiteral("60"))) << LabelText("Label6").toStdString();
    }
}
#endif

TEST_F(WindowTest, ShownMarkerTakesTheMouseHiddenMarkerLetsItThrough)
{
    Show();
    ClickOver(*form, "Image1", {100, 100}); // the marker now covers 92..108 both ways
    auto *marker = Control<MarkerPicture>(*form, "Image3");
    ASSERT_FALSE(marker->isHidden());
    MoveOver(*form, "Image1", {50, 50});
    MoveOver(*form, "Image1", {95, 104});
    EXPECT_EQ(EditText("Edit2"), QStringLiteral("51")) << "a shown marker swallows moves";
    ClickOver(*form, "Image1", {95, 104});
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("101")) << "and clicks";

    marker->hide(); // as a tick in its visible phase would
    ClickOver(*form, "Image1", {95, 104});
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("96"));
    EXPECT_EQ(EditText("Edit5"), QStringLiteral("136"));
}

TEST_F(WindowTest, EveryTickOf800MsTurnsEachMarkerOnItsOwnVisibility)
{
    QTimer *timer = Timer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 800);
    // A tick as the timer delivers it, without waiting 800 ms for one; the
    // form is not shown, so no real tick comes meanwhile.
    const auto tick = [timer] {
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
    };
    auto *left = Control<MarkerPicture>(*form, "Image3");
    auto *right = Control<MarkerPicture>(*form, "Image4");
    tick();
    EXPECT_TRUE(left->isHidden());
    EXPECT_TRUE(right->isHidden());
    tick();
    EXPECT_FALSE(left->isHidden());
    EXPECT_FALSE(right->isHidden());
    // No shared phase: each marker turns from where it stands.
    right->hide();
    tick();
    EXPECT_TRUE(left->isHidden());
    EXPECT_FALSE(right->isHidden());
}

TEST_F(WindowTest, LoadAimAndZoomPlaceTheMarkerButNeverShowOrHideIt)
{
    Show();
    auto *marker = Control<MarkerPicture>(*form, "Image3");
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        marker->setHidden(hidden);
        LoadFrame(*form, "Button1", {.width = 640, .height = 480});
        EXPECT_EQ(marker->isHidden(), hidden) << "after a load";
        ClickOver(*form, "Image1", {200, 150});
        ASSERT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(191, 142)) << "aimed";
        EXPECT_EQ(marker->isHidden(), hidden) << "after an aim";
        ClickButton("BitBtn2");
        EXPECT_EQ(marker->isHidden(), hidden) << "after a zoom";
    }
}

TEST_F(WindowTest, TableBoundsBothSidesByTheSizeOfTheFrameLoadedLast)
{
    Show();
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    ClickOver(*form, "Image1", {100, 180});
    ASSERT_EQ(EditText("Edit5"), QStringLiteral("300"));
    LoadFrame(*form, "Button2", {.width = 320, .height = 240});
    ClickOver(*form, "Image2", {100, 100});
    // Row 300 lies in the left frame but above the shared height 240.
    const std::vector<int> outside(7, 768);
    EXPECT_EQ(LabelText("Label6"),
              TableText({outside, outside, outside, outside, outside, outside, outside}));
    // Within the shared size the same right neighbourhood is compared.
    ClickOver(*form, "Image1", {100, 100});
    ASSERT_EQ(EditText("Edit5"), QStringLiteral("140"));
    EXPECT_FALSE(LabelText("Label6").contains(QStringLiteral("768")));
}

TEST_F(WindowTest, ShownMarkerDrawsItsPictureAndTheFrameThroughItsSeeThrough)
{
    Show();
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    ClickOver(*form, "Image1", {100, 100});
    const QPoint place = MarkerPlace(*form, "ScrollBox1", "Image3");
    QWidget *viewport = Pane("ScrollBox1")->viewport();
    ASSERT_TRUE(viewport->rect().contains(QRect(place, QSize(17, 17))));
    const auto grab = [viewport] {
        return viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage shown = grab();
    W("Image3")->hide();
    const QImage beneath = grab();

    const QImage marker =
        QImage(QStringLiteral(":/stereoaim/marker.xpm")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(marker.size(), QSize(17, 17));
    const QRgb seeThrough = marker.pixel(0, 16);
    int drawn = 0;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            const QPoint at = place + QPoint(x, y);
            const bool clear = marker.pixel(x, y) == seeThrough;
            drawn += clear ? 0 : 1;
            EXPECT_EQ(shown.pixel(at), clear ? beneath.pixel(at) : marker.pixel(x, y))
                << "marker pixel " << x << ", " << y;
        }
    }
    EXPECT_GT(drawn, 0);
    // Nothing of it beyond its square.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!QRect(place, QSize(17, 17)).contains(x, y)) {
                ASSERT_EQ(shown.pixel(x, y), beneath.pixel(x, y)) << x << ", " << y;
            }
}

// ------------------------------------------------------------------ zoom --

TEST_F(WindowTest, EachZoomButtonScalesItsOwnSideBeforeAnyLoad)
{
    struct Case {
        const char *button;
        int side;
        float scale;
        QSize picture;
    };
    for (const Case &c : {Case{"BitBtn2", 1, 1.2999999523162842F, {415, 311}},
                          Case{"BitBtn3", 1, 0.7692307829856873F, {246, 184}},
                          Case{"BitBtn4", 2, 1.2999999523162842F, {415, 311}},
                          Case{"BitBtn5", 2, 0.7692307829856873F, {246, 184}}}) {
        SCOPED_TRACE(c.button);
        form = MakeForm();
        ClickButton(c.button);
        const int other = 3 - c.side;
        const auto picture = [](int side) { return side == 1 ? "Image1" : "Image2"; };
        EXPECT_EQ(Bits(form->Scale(c.side)), Bits(c.scale));
        EXPECT_EQ(W(picture(c.side))->size(), c.picture);
        EXPECT_EQ(form->Scale(other), 1.0F);
        EXPECT_EQ(W(picture(other))->size(), QSize(490, 321));
    }

    form = MakeForm();
    ClickButton("BitBtn2");
    ClickButton("BitBtn3");
    EXPECT_EQ(Bits(form->Scale(1)), Bits(0.9999999403953552F));
    EXPECT_EQ(W("Image1")->size(), QSize(319, 239));
}

TEST_F(WindowTest, ZoomAtALimitStillResizesThePictureAndCentresThePane)
{
    // Ten zoom-ins reach the largest scale, where a press changes it no more.
    for (int i = 0; i < 10; ++i)
        ClickButton("BitBtn2");
    ASSERT_EQ(Bits(form->Scale(1)), Bits(13.785849571228027F));
    ASSERT_EQ(W("Image1")->size(), QSize(4411, 3308));
    ScrollPane *left = Pane("ScrollBox1");
    left->SetHorzPosition(1000);
    left->SetVertPosition(800);
    ClickButton("BitBtn2");
    EXPECT_EQ(Bits(form->Scale(1)), Bits(13.785849571228027F));
    EXPECT_EQ(left->HorzPosition(), 0) << "centred on the aim (1, 240) again";
    EXPECT_EQ(left->VertPosition(), 0);
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(-1, -1));

    // Six zoom-outs reach the smallest; a load of another size on the other
    // side still resizes the picture at the next press.
    for (int i = 0; i < 6; ++i)
        ClickButton("BitBtn5");
    ASSERT_EQ(Bits(form->Scale(2)), Bits(0.20717623829841614F));
    ASSERT_EQ(W("Image2")->size(), QSize(66, 49));
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    ClickButton("BitBtn5");
    EXPECT_EQ(Bits(form->Scale(2)), Bits(0.20717623829841614F));
    EXPECT_EQ(W("Image2")->size(), QSize(132, 99));
}

TEST_F(WindowTest, ZoomSizesThePictureByTheFrameLoadedLastOnEitherSide)
{
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    LoadFrame(*form, "Button2", {.width = 320, .height = 240});
    ClickButton("BitBtn2");
    EXPECT_EQ(Bits(form->Scale(1)), Bits(1.3000019788742065F));
    EXPECT_EQ(W("Image1")->size(), QSize(416, 312))
        << "the shared 320 x 240 at the left's scale, not the left's own 640 x 480";
}

TEST_F(WindowTest, ZoomButtonsShowTheirGlyphsWithWhiteSeeThrough)
{
    Show();
    // The blue that outlines the plus or minus, and nothing else of a glyph.
    constexpr QRgb SignOutline = qRgb(75, 148, 218);
    const auto outlinePixels = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == SignOutline ? 1 : 0;
        return count;
    };
    for (const auto &[name, file] : {std::pair{"BitBtn2", "zoom_in.xpm"},
                                     {"BitBtn3", "zoom_out.xpm"},
                                     {"BitBtn4", "zoom_in.xpm"},
                                     {"BitBtn5", "zoom_out.xpm"}}) {
        SCOPED_TRACE(name);
        auto *button = Control<QPushButton>(*form, name);
        const QImage glyph = QImage(QStringLiteral(":/stereoaim/") + QLatin1String(file))
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(glyph.size(), QSize(24, 24));
        ASSERT_FALSE(button->icon().isNull());
        const QImage icon = button->icon()
                                .pixmap(button->iconSize())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), glyph.size());
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                if (glyph.pixel(x, y) == qRgb(255, 255, 255)) {
                    EXPECT_EQ(qAlpha(icon.pixel(x, y)), 0) << x << ", " << y;
                } else {
                    EXPECT_EQ(icon.pixel(x, y), glyph.pixel(x, y)) << x << ", " << y;
                }
            }
        }
        // Drawn on the face, at its own size.
        const QImage face = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(outlinePixels(face), outlinePixels(glyph));
        EXPECT_GT(outlinePixels(glyph), 0);
    }
}

// The window's icon at each size a desktop may ask for is the drawing made
// for that size, not another one scaled: the 32 px drawing scaled to 16 px
// loses the crosses' arms.
TEST_F(WindowTest, WindowIconIsTheDrawingMadeForEachSize)
{
    const QIcon icon = form->windowIcon();
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
        SCOPED_TRACE(std::to_string(size) + " px");
        const QImage drawn = DrawnIcon(size);
        ASSERT_EQ(drawn.size(), QSize(size, size));
        const QImage shown =
            icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_TRUE(shown == drawn);
    }
}

TEST_F(WindowTest, ZoomKeepsThePaneAroundTheAim)
{
    Show();
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    ClickOver(*form, "Image1", {320, 240});
    ASSERT_EQ(EditText("Edit4"), QStringLiteral("320"));
    ASSERT_EQ(EditText("Edit5"), QStringLiteral("240"));
    const QString table = LabelText("Label6");
    ClickButton("BitBtn2");
    EXPECT_EQ(Bits(form->Scale(1)), Bits(1.3000019788742065F));
    EXPECT_EQ(W("Image1")->size(), QSize(832, 624));
    EXPECT_EQ(Pane("ScrollBox1")->HorzPosition(), 176);
    EXPECT_EQ(Pane("ScrollBox1")->VertPosition(), 133);
    EXPECT_EQ(MarkerPlace(*form, "ScrollBox1", "Image3"), QPoint(231, 171));
    EXPECT_EQ(LabelText("Label6"), table) << "zoom leaves the table alone";
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("320"));
    // The marker's centre pixel sits on the aimed pixel's centre.
    const QPoint centre = W("Image3")->pos() + QPoint(8, 8);
    EXPECT_EQ(PixelXAt(centre.x(), form->Scale(1)), 320);
    EXPECT_EQ(PixelYAt(centre.y(), form->Scale(1), 480), 240);

    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    EXPECT_EQ(LabelText("Label6"), table) << "load leaves the table alone";
}

TEST_F(WindowTest, ClickAfterZoomAimsTheCursorPixelNotThePixelNowUnderTheMouse)
{
    Show();
    MoveOver(*form, "Image1", {100, 100});
    ClickButton("BitBtn2");
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                      InWindow(*form, "Image1", {100, 100}));
    EXPECT_EQ(EditText("Edit4"), QStringLiteral("101"));
    EXPECT_EQ(EditText("Edit5"), QStringLiteral("140"));
}

TEST_F(WindowTest, MarkerShowsWholeBesideAPictureSmallerThanThePane)
{
    Show();
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    // Column 640 lies under no pointer position at the load scale or below
    // it, so the corner is aimed one zoom-in up, then the pane zooms out.
    ClickButton("BitBtn2");
    ScrollPane *pane = Pane("ScrollBox1");
    pane->SetHorzPosition(INT_MAX);
    pane->SetVertPosition(INT_MAX);
    ClickOver(*form, "Image1", {831, 623});
    ASSERT_EQ(EditText("Edit4"), QStringLiteral("640"));
    ASSERT_EQ(EditText("Edit5"), QStringLiteral("1"));
    for (int i = 0; i < 3; ++i)
        ClickButton("BitBtn3");
    EXPECT_EQ(W("Image1")->size(), QSize(378, 284));
    EXPECT_EQ(pane->ContentSize(), QSize(378, 284));
    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0) << "the range still follows the picture";
    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 0);

    auto *marker = Control<MarkerPicture>(*form, "Image3");
    const QPoint place = MarkerPlace(*form, "ScrollBox1", "Image3");
    ASSERT_FALSE(W("Image1")->rect().contains(QRect(place, QSize(17, 17))))
        << "the marker reaches past the picture";
    ASSERT_TRUE(marker->isVisible());
    EXPECT_EQ(marker->visibleRegion(), QRegion(0, 0, 17, 17));
    // The white corners of its outer brackets are drawn, the one past the
    // picture's edge included.
    const QImage shown = pane->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QPoint corner : {QPoint(1, 1), QPoint(15, 15)})
        EXPECT_EQ(shown.pixel(place + corner), qRgb(255, 255, 255)) << corner.x();
}

TEST_F(WindowTest, EnterAndReturnPressTheFocusedButton)
{
    Show();
    ASSERT_TRUE(WaitActive(*form));
    struct Case {
        const char *button;
        Qt::Key key;
        int side;
        float scale;
    };
    for (const Case &c : {Case{"BitBtn2", Qt::Key_Return, 1, 1.2999999523162842F},
                          Case{"BitBtn5", Qt::Key_Enter, 2, 0.7692307829856873F}}) {
        SCOPED_TRACE(c.button);
        W(c.button)->setFocus();
        ASSERT_TRUE(W(c.button)->hasFocus());
        QTest::keyClick(form->windowHandle(), c.key);
        EXPECT_EQ(Bits(form->Scale(c.side)), Bits(c.scale));
    }

    // A load button runs the file dialog.
    auto *dialog = form->OpenDialog();
    const auto opened = std::make_shared<bool>(false);
    QTimer::singleShot(0, dialog, [dialog, opened] {
        *opened = dialog->isVisible();
        CloseBetweenFrames(*dialog, [dialog] { dialog->reject(); });
    });
    W("Button1")->setFocus();
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(*opened);
}

// Counts the paints of a window's widgets while it lives.
class PaintCount : public QObject {
public:
    explicit PaintCount(const QWidget *window) : window_(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintCount(const PaintCount &) = delete;
    PaintCount &operator=(const PaintCount &) = delete;

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window_)
            ++count;
        return false;
    }

private:
    const QWidget *window_;
};

// Every way a user closes the file dialog ends its run with its answer,
// once.  On Wayland the close waits until no frame of the dialog is in
// flight (Qt 6.4.2's Wayland client aborts when one is), and the dialog
// paints nothing meanwhile, which would start a frame.  The dialog is
// closed here as a user closes it, not between frames as the other tests
// close their windows: its own wait is what is under test.
TEST_F(WindowTest, EachCloseOfTheFileDialogEndsItsRunOnceWithItsAnswer)
{
    Show();
    const TempFile file(MakeBmp({.width = 8, .height = 8}));
    const QString path = QString::fromStdString(file.Path());
    QFileDialog *dialog = form->OpenDialog();
    auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    struct Case {
        const char *what;
        std::function<void()> close;
        int answer;
    };
    const Case cases[] = {
        {"Return in the name field",
         [&] {
             nameEdit->setText(path);
             QTest::keyClick(nameEdit, Qt::Key_Return);
         },
         QDialog::Accepted},
        {"the open button",
         [&] {
             nameEdit->setText(path);
             buttons->button(QDialogButtonBox::Open)->click();
         },
         QDialog::Accepted},
        {"Escape", [&] { QTest::keyClick(dialog, Qt::Key_Escape); }, QDialog::Rejected},
        {"a close of its window", [&] { dialog->close(); }, QDialog::Rejected},
    };
    // Where the close races the dialog's frame: on Wayland, under the Qt
    // the test runs on, if that is before 6.4.3 (the rule's own table is in
    // platform_test).
    const bool raced = FramesRaceTheClose();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int finished = 0;
        const QMetaObject::Connection counted =
            QObject::connect(dialog, &QDialog::finished, [&finished] { ++finished; });
        bool shown = false;
        bool waited = false;
        int paints = -1;
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            shown = QTest::qWaitForWindowExposed(dialog->windowHandle());
            const PaintCount count(dialog);
            c.close();
            waited = dialog->isVisible();
            (void)QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 2000);
            paints = count.count;
        });
        EXPECT_EQ(dialog->exec(), c.answer);
        QObject::disconnect(counted);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(paints, 0);
        EXPECT_EQ(waited, raced)
            << "the close waits for the dialog's frame on Wayland under a Qt before 6.4.3 only";
    }
    // Qt's dialog answers with '/' on every system.
    EXPECT_EQ(dialog->selectedFiles(), QStringList{QDir::fromNativeSeparators(path)});
}

TEST_F(WindowTest, PaneClampsItsPositionToTheContent)
{
    LoadFrame(*form, "Button1", {.width = 640, .height = 480});
    ScrollPane *pane = Pane("ScrollBox1");
    const QSize visible = pane->VisibleExtent(pane->ContentSize());
    pane->SetHorzPosition(100000);
    pane->SetVertPosition(-5);
    EXPECT_EQ(pane->HorzPosition(), 640 - visible.width());
    EXPECT_EQ(pane->VertPosition(), 0);
    // Shown, Qt lays the pane out and agrees on the range.
    Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 640 - pane->viewport()->width());
    EXPECT_EQ(pane->verticalScrollBar()->maximum(), 480 - pane->viewport()->height());
    EXPECT_EQ(pane->viewport()->size(), visible);
}

// ------------------------------------------------------------- start-up --

// A window whose creation fails once the form is built, as when its sample
// stores cannot be had.
class FailingForm : public TForm1 {
public:
    explicit FailingForm(const std::function<void()> &fail) { fail(); }
};

TEST(StartUp, FailedCreationIsReportedTheLoopNeverRunsAndTheResultIsZero)
{
    TestApplication();
    struct Case {
        const char *what;
        std::function<void()> fail;
        QString message;
    };
    const Case cases[] = {
        {"ours", [] { throw Exception(QStringLiteral("Окно не создано")); },
         QStringLiteral("Окно не создано")},
        {"allocation failure", [] { throw std::bad_alloc(); },
         QStringLiteral("Недостаточно памяти")},
        {"of no standard kind", [] { throw 42; }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportCatcher reports;
        // Ends the loop at once if it runs after all; dropped with `guard`.
        QObject guard;
        bool loopRan = false;
        QTimer::singleShot(0, &guard, [&loopRan] {
            loopRan = true;
            QCoreApplication::quit();
        });
        const int result = RunMainWindow([&c] { return std::make_unique<FailingForm>(c.fail); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(reports.messages, QStringList{c.message});
        EXPECT_FALSE(loopRan);
        EXPECT_EQ(Form1, nullptr);
    }
}

// Qt's file dialog costs more to make than the rest of the window, so the
// window is made and painted without it; it follows the first paint, or
// comes when first asked for.
TEST(StartUp, FileDialogIsMadeAfterTheFirstPaintOrWhenAskedFor)
{
    TestApplication();
    FormPtr form = MakeForm();
    const auto made = [&form] {
        return form->findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    };
    EXPECT_EQ(made(), nullptr);
    form->show();
    EXPECT_EQ(made(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made() != nullptr; }));
    EXPECT_FALSE(made()->isVisible());
    EXPECT_EQ(form->OpenDialog(), made());

    FormPtr unshown = MakeForm();
    QFileDialog *asked = unshown->OpenDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->objectName(), QStringLiteral("OpenDialog1"));
    EXPECT_EQ(unshown->OpenDialog(), asked);
}

TEST(StartUp, WindowIsForm1UntilClosedAndTheResultIsZero)
{
    TestApplication();
    ReportCatcher reports;
    QObject guard;
    const TForm1 *during = nullptr;
    bool shown = false;
    QTimer::singleShot(0, &guard, [&] {
        during = Form1;
        shown = Form1 != nullptr && Form1->isVisible();
        if (Form1 != nullptr)
            CloseBetweenFrames(*Form1, [] { Form1->close(); });
    });
    // Only if closing the window left the loop running.
    bool stuck = false;
    QTimer::singleShot(20000, &guard, [&stuck] {
        stuck = true;
        QCoreApplication::quit();
    });
    const int result = RunMainWindow([] { return std::make_unique<TForm1>(); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(during, nullptr);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(stuck) << "closing the window did not end the loop";
    EXPECT_EQ(Form1, nullptr) << "the window lives as long as the run";
    EXPECT_TRUE(reports.messages.isEmpty());
}

} // namespace
} // namespace stereoaim::testing
