// The sample stereo pair in the window: loaded through the file dialogs and
// aimed with the mouse as a user would, the table shows its only 0 in the
// centre cell when the right aim is the left aim shifted by the disparity
// that the notes beside the pair give.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <ostream>

#include "WidgetTesting.h"
#include "geometry/Geometry.h"
#include "support/SamplePairNotes.h"

namespace stereoaim::testing {
namespace {

const std::string Folder = STEREOAIM_SAMPLES;

enum class Surface { Shape, Background };

struct AimCase {
    const char *name;
    Surface surface;
    int leftX, leftY;   // a point of that surface in the left frame

    friend void PrintTo(const AimCase &c, std::ostream *out) { *out << c.name; }
};

class SamplesTest : public ::testing::TestWithParam<AimCase> {
protected:
    void SetUp() override
    {
        TestApplication();
        const auto read = ReadSamplePairNotes(Folder + "/disparity.txt");
        ASSERT_TRUE(read.has_value());
        notes = *read;
        form = MakeForm();
        ASSERT_NO_FATAL_FAILURE(ShowStill(*form));
        // A shown marker takes the clicks over its square; keep both hidden
        // so that every click reaches the picture beneath.
        Control<QWidget>(*form, "Image3")->hide();
        Control<QWidget>(*form, "Image4")->hide();
        ReportCatcher reports;
        LoadThroughDialog(*form, "Button1", Folder + "/left.bmp");
        LoadThroughDialog(*form, "Button2", Folder + "/right.bmp");
        ASSERT_TRUE(reports.messages.isEmpty()) << reports.messages.join(u'\n').toStdString();
        ASSERT_EQ(Control<QLabel>(*form, "Label17")->text(), QStringLiteral("640 >< 480"));
        ASSERT_EQ(Control<QLabel>(*form, "Label18")->text(), QStringLiteral("640 >< 480"));
    }

    // Moves the mouse over the picture point that shows frame pixel (X, Y)
    // and clicks there, through the window as a pointer would.
    void AimAt(int side, int X, int Y)
    {
        const char *picture = side == 1 ? "Image1" : "Image2";
        const char *pane = side == 1 ? "ScrollBox1" : "ScrollBox2";
        const float scale = form->Scale(side);
        int x = 0;
        while (x < 640 && PixelXAt(x, scale) != X)
            ++x;
        int y = 0;
        while (y < 480 && PixelYAt(y, scale, form->CurrentFrameHeight()) != Y)
            ++y;
        ASSERT_TRUE(x < 640 && y < 480) << "no picture point shows (" << X << ", " << Y << ")";
        const QPoint at = Control<QWidget>(*form, picture)->mapTo(form.get(), QPoint(x, y));
        QWidget *viewport = Control<ScrollPane>(*form, pane)->viewport();
        ASSERT_TRUE(viewport->rect().contains(viewport->mapFrom(form.get(), at)))
            << "the point is scrolled out of sight";
        QTest::mouseMove(form->windowHandle(), at);
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, at);
    }

    // Label6 as numbers: seven lines, each of seven numbers followed by a
    // tab, each line ended by CR LF.
    std::vector<std::vector<int>> Table() const
    {
        std::vector<std::vector<int>> rows;
        QStringList lines = Control<QLabel>(*form, "Label6")->text().split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString());
        for (const QString &line : lines) {
            QStringList cells = line.split(u'\t');
            EXPECT_EQ(cells.takeLast(), QString());
            std::vector<int> row;
            for (const QString &cell : cells)
                row.push_back(cell.toInt());
            rows.push_back(row);
        }
        return rows;
    }

    QString EditText(const char *name) const { return Text(*form, name); }

    SamplePairNotes notes;
    FormPtr form;
};

TEST_P(SamplesTest, CounterpartAtTheDocumentedDisparityReadsZeroInTheCentre)
{
    const AimCase c = GetParam();
    const int d = c.surface == Surface::Shape ? notes.shapeDisparity : notes.backgroundDisparity;
    ASSERT_EQ(notes.InShape(c.leftX, c.leftY), c.surface == Surface::Shape);

    AimAt(1, c.leftX, c.leftY);
    EXPECT_EQ(EditText("Edit2"), QString::number(c.leftX)) << "cursor under the pointer";
    EXPECT_EQ(EditText("Edit4"), QString::number(c.leftX));
    EXPECT_EQ(EditText("Edit5"), QString::number(c.leftY));
    AimAt(2, c.leftX - d, c.leftY);
    EXPECT_EQ(EditText("Edit8"), QString::number(c.leftX - d));
    EXPECT_EQ(EditText("Edit9"), QString::number(c.leftY));

    const auto table = Table();
    ASSERT_EQ(table.size(), 7U);
    int zeros = 0;
    for (const auto &row : table) {
        ASSERT_EQ(row.size(), 7U);
        zeros += int(std::count(row.begin(), row.end(), 0));
    }
    EXPECT_EQ(table[3][3], 0) << Control<QLabel>(*form, "Label6")->text().toStdString();
    EXPECT_EQ(zeros, 1) << "the texture leaves no other match nearby";
}

// The shape case is the one the notes offer to try; the other two lie near
// the shape's edges and far out on the background.
INSTANTIATE_TEST_SUITE_P(Surfaces, SamplesTest,
                         ::testing::Values(AimCase{"ShapeCentre", Surface::Shape, 320, 240},
                                           AimCase{"ShapeCorner", Surface::Shape, 241, 320},
                                           AimCase{"Background", Surface::Background, 100, 400}),
                         [](const auto &info) { return std::string(info.param.name); });

// The run script starts the program in the sample pair's folder so that
// the first file dialog opens there.  The dialog is made after the window
// shows, and opens there even when another folder is current by then.
TEST(SamplesFolder, FileDialogOpensInTheFolderTheProgramStartsIn)
{
    TestApplication();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Folder)));
    FormPtr form = MakeForm();
    QDir::setCurrent(before);
    form->show();
    const auto made = [&form] {
        return form->findChild<QFileDialog *>(QStringLiteral("OpenDialog1"));
    };
    ASSERT_TRUE(QTest::qWaitFor([&made] { return made() != nullptr; }));
    const QDir opened = made()->directory();
    EXPECT_EQ(opened.canonicalPath(), QDir(QString::fromStdString(Folder)).canonicalPath());
    EXPECT_TRUE(opened.exists(QStringLiteral("left.bmp")));
}

} // namespace
} // namespace stereoaim::testing
