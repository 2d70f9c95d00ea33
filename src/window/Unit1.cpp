#include "Unit1.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include "FrameImage.h"
#include "frames/FrameReader.h"
#include "geometry/Decimal.h"
#include "geometry/Geometry.h"
#include "matching/Differences.h"
#include "platform/Exception.h"
#include "platform/QtPictureDecoder.h"

using stereoaim::DecimalText;
using stereoaim::Exception;
using stereoaim::FramePicture;
using stereoaim::MarkerPicture;
using stereoaim::RunReporting;
using stereoaim::SampleStore;
using stereoaim::ScrollPane;

TForm1 *Form1 = nullptr;

static void InitResources()
{
    Q_INIT_RESOURCE(stereoaim);
}

namespace {

constexpr int LeftSide = 1;
constexpr int RightSide = 2;

const QColor MoneyGreen(192, 220, 192);
const QColor GradientInactiveCaption(215, 228, 242);

// The coordinate edits only ever hold decimal integers; anything else is a
// conversion error for the exception report.
std::int32_t EditValue(const QLineEdit *edit)
{
    const QString text = edit->text();
    if (const auto value = stereoaim::ParseDecimal(text.toStdString()))
        return *value;
    throw Exception(QStringLiteral("«%1» — недопустимое целое значение").arg(text));
}

void SetDecimal(QLineEdit *edit, std::int32_t value)
{
    edit->setText(QString::fromStdString(DecimalText(value)));
}

QPixmap GlyphWithWhiteSeeThrough(const QString &path)
{
    QPixmap glyph(path);
    glyph.setMask(glyph.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return glyph;
}

void Paint(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

struct TForm1::Side {
    SampleStore &store;
    float &scale;
    ScrollPane *pane;
    FramePicture *picture;
    MarkerPicture *marker;
    QLineEdit *cursorX;
    QLineEdit *cursorY;
    QLineEdit *aimX;
    QLineEdit *aimY;
    QLabel *sizeText;
};

TForm1::Side TForm1::SideOf(int side)
{
    if (side == LeftSide)
        return {*LeftFrame, LeftScale, ScrollBox1, Image1, Image3, Edit2, Edit3, Edit4, Edit5, Label17};
    return {*RightFrame, RightScale, ScrollBox2, Image2, Image4, Edit6, Edit7, Edit8, Edit9, Label18};
}

TForm1::TForm1(QWidget *Owner)
    : QWidget(Owner), LeftFrame(std::make_unique<SampleStore>()),
      RightFrame(std::make_unique<SampleStore>())
{
    InitResources();
    setupUi(this);

    // What the form cannot say: pixel-sized fonts, colours, pictures with a
    // see-through colour, the fixed size, and the components.
    // Liberation Sans keeps the widths of the classic 8-point sans serif
    // closely enough for every caption to fit its place.
    QFont windowFont;
    windowFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont tableFont(QStringLiteral("Arial"));
    tableFont.setPixelSize(11);
    Label6->setFont(tableFont);
    Paint(Label6, QPalette::Window, GradientInactiveCaption);
    // Captions whose width follows their text.
    for (QLabel *label : {Label2, Label3, Label4, Label5, Label8, Label7, Label9})
        label->adjustSize();
    for (ScrollPane *pane : {ScrollBox1, ScrollBox2}) {
        Paint(pane, QPalette::Window, MoneyGreen);
        pane->viewport()->setBackgroundRole(QPalette::Window);
        pane->viewport()->setAutoFillBackground(true);
        pane->SetContentSize(pane->widget()->size());
    }
    const QPixmap marker(QStringLiteral(":/stereoaim/marker.xpm"));
    Image3->SetPicture(marker);
    Image4->SetPicture(marker);
    const QIcon zoomIn(GlyphWithWhiteSeeThrough(QStringLiteral(":/stereoaim/zoom_in.xpm")));
    const QIcon zoomOut(GlyphWithWhiteSeeThrough(QStringLiteral(":/stereoaim/zoom_out.xpm")));
    for (QPushButton *button : {BitBtn2, BitBtn4})
        button->setIcon(zoomIn);
    for (QPushButton *button : {BitBtn3, BitBtn5})
        button->setIcon(zoomOut);
    setWindowIcon(QIcon(QPixmap(QStringLiteral(":/stereoaim/icon.xpm"))));
    setFixedSize(1016, 538);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // Our own dialog on every desktop, the same one the tests drive.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(800);
    WireEvents();
    Timer1->start();

    // Defaults.
    MaxFrameWidth = 2048;
    MaxFrameHeight = 1536;
    Label1->setText(QStringLiteral("Загрузите до ") + QString::number(MaxFrameWidth) +
                    QStringLiteral(" >< ") + QString::number(MaxFrameHeight) +
                    QStringLiteral(" .bmp"));
    FrameWidth = 320;
    FrameHeight = 240;
    LeftScale = 1.0F;
    RightScale = 1.0F;
    for (int side : {LeftSide, RightSide}) {
        const Side s = SideOf(side);
        s.picture->SetMapping(s.scale, FrameHeight);
        s.pane->PlaceChild(s.marker, -7, -7);
        s.aimX->setText(QStringLiteral("1"));
        SetDecimal(s.aimY, FrameHeight);
    }
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

const SampleStore &TForm1::Samples(int side) const
{
    return side == LeftSide ? *LeftFrame : *RightFrame;
}

float TForm1::Scale(int side) const
{
    return side == LeftSide ? LeftScale : RightScale;
}

void TForm1::WireEvents()
{
    connect(Button1, &QPushButton::clicked, this,
            [this] { RunReporting([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunReporting([this] { Button2Click(Button2); }); });
    connect(Image1, &FramePicture::MouseMoved, this, [this](int x, int y) {
        RunReporting([&] { Image1MouseMove(Image1, QGuiApplication::keyboardModifiers(), x, y); });
    });
    connect(Image2, &FramePicture::MouseMoved, this, [this](int x, int y) {
        RunReporting([&] { Image2MouseMove(Image2, QGuiApplication::keyboardModifiers(), x, y); });
    });
    connect(Image1, &FramePicture::Clicked, this,
            [this] { RunReporting([this] { Image1Click(Image1); }); });
    connect(Image2, &FramePicture::Clicked, this,
            [this] { RunReporting([this] { Image2Click(Image2); }); });
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { RunReporting([this] { BitBtn2Click(BitBtn2); }); });
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { RunReporting([this] { BitBtn3Click(BitBtn3); }); });
    connect(BitBtn4, &QPushButton::clicked, this,
            [this] { RunReporting([this] { BitBtn4Click(BitBtn4); }); });
    connect(BitBtn5, &QPushButton::clicked, this,
            [this] { RunReporting([this] { BitBtn5Click(BitBtn5); }); });
    connect(Timer1, &QTimer::timeout, this,
            [this] { RunReporting([this] { Timer1Timer(Timer1); }); });
}

// Loading.

void TForm1::Button1Click(QObject * /*Sender*/)
{
    ChooseAndLoad(LeftSide);
}

void TForm1::Button2Click(QObject * /*Sender*/)
{
    ChooseAndLoad(RightSide);
}

void TForm1::ChooseAndLoad(int side)
{
    if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty())
        LoadFrame(side);
}

void TForm1::ShowFrameSize(int side)
{
    QLabel *sizeText = SideOf(side).sizeText;
    sizeText->setText(QString::number(FrameWidth) + QStringLiteral(" >< ") +
                      QString::number(FrameHeight));
    sizeText->adjustSize();
}

void TForm1::LoadFrame(int side)
{
    Edit1->setText(OpenDialog1->selectedFiles().value(0));
    const QString path = Edit1->text();
    const Side s = SideOf(side);

    // Files of other formats, depths and layouts go to Qt's readers, whose
    // pixels become the samples under the same limits.
    stereoaim::QtPictureDecoder decoder;
    stereoaim::FramePixels picture;
    const stereoaim::FrameResult load = stereoaim::ReadFrameFile(
        QFile::encodeName(path).toStdString(), s.store, MaxFrameWidth, MaxFrameHeight, &decoder,
        &picture);
    if (!load.Loaded()) {
        // A refused file changes nothing but the path and the size text.
        ShowFrameSize(side);
        if (stereoaim::IsSilent(load.fault))
            return;
        throw Exception(QStringLiteral("Файл «%1» не загружен: %2.")
                            .arg(path, QString::fromStdString(stereoaim::FaultText(load))));
    }

    FrameWidth = load.width;
    FrameHeight = load.height;
    s.picture->SetImage(stereoaim::FrameImage(std::move(picture)));
    s.scale = stereoaim::LoadScale(FrameWidth);
    s.pane->SetContentSize({stereoaim::ScaledExtent(FrameWidth, s.scale),
                            stereoaim::ScaledExtent(FrameHeight, s.scale)});
    s.picture->resize(s.pane->ContentSize());
    // The row arithmetic of both pictures counts from the shared height.
    for (int each : {LeftSide, RightSide}) {
        const Side other = SideOf(each);
        other.picture->SetMapping(other.scale, FrameHeight);
    }
    s.pane->SetHorzPosition(0);
    s.pane->SetVertPosition(0);
    s.pane->PlaceChild(s.marker, -7, -7);
    s.aimX->setText(QStringLiteral("1"));
    SetDecimal(s.aimY, FrameHeight);
    ShowFrameSize(side);
}

// The cursor.

void TForm1::Image1MouseMove(QObject * /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int X, int Y)
{
    ShowCursor(LeftSide, X, Y);
}

void TForm1::Image2MouseMove(QObject * /*Sender*/, Qt::KeyboardModifiers /*Shift*/, int X, int Y)
{
    ShowCursor(RightSide, X, Y);
}

void TForm1::ShowCursor(int side, int X, int Y)
{
    const Side s = SideOf(side);
    SetDecimal(s.cursorX, stereoaim::PixelXAt(X, s.scale));
    SetDecimal(s.cursorY, stereoaim::PixelYAt(Y, s.scale, FrameHeight));
}

// Aiming.

void TForm1::Image1Click(QObject * /*Sender*/)
{
    Aim(LeftSide);
}

void TForm1::Image2Click(QObject * /*Sender*/)
{
    Aim(RightSide);
}

void TForm1::Aim(int side)
{
    const Side s = SideOf(side);
    SetDecimal(s.aimX, EditValue(s.cursorX));
    SetDecimal(s.aimY, EditValue(s.cursorY));
    CentreOnAim(side);
    ShowDifferences();
}

void TForm1::CentreOnAim(int side)
{
    const Side s = SideOf(side);
    s.pane->SetHorzPosition(
        stereoaim::HorzScrollTarget(EditValue(s.aimX), s.scale, FrameWidth, s.picture->width()));
    s.pane->SetVertPosition(stereoaim::VertScrollTarget(EditValue(s.aimY), s.scale, FrameHeight,
                                                        s.picture->height()));
    const std::int32_t left = stereoaim::MarkerLeft(EditValue(s.aimX), s.scale, s.pane->HorzPosition());
    const std::int32_t top =
        stereoaim::MarkerTop(EditValue(s.aimY), s.scale, FrameHeight, s.pane->VertPosition());
    s.pane->PlaceChild(s.marker, left, top);
}

void TForm1::ShowDifferences()
{
    const std::int32_t leftX = EditValue(Edit4);
    const std::int32_t leftY = EditValue(Edit5);
    const std::int32_t rightX = EditValue(Edit8);
    const std::int32_t rightY = EditValue(Edit9);
    Label6->setText(QString());
    const stereoaim::DifferenceGrid grid = stereoaim::ComputeDifferences(
        *LeftFrame, *RightFrame, FrameWidth, FrameHeight, leftX, leftY, rightX, rightY);
    Label6->setText(QString::fromStdString(stereoaim::FormatDifferences(grid)));
}

// Zoom.

void TForm1::BitBtn2Click(QObject * /*Sender*/)
{
    Zoom(LeftSide, stereoaim::ZoomInScale);
}

void TForm1::BitBtn3Click(QObject * /*Sender*/)
{
    Zoom(LeftSide, stereoaim::ZoomOutScale);
}

void TForm1::BitBtn4Click(QObject * /*Sender*/)
{
    Zoom(RightSide, stereoaim::ZoomInScale);
}

void TForm1::BitBtn5Click(QObject * /*Sender*/)
{
    Zoom(RightSide, stereoaim::ZoomOutScale);
}

void TForm1::Zoom(int side, float (*step)(float))
{
    const Side s = SideOf(side);
    s.scale = step(s.scale);
    s.pane->SetContentSize({stereoaim::ScaledExtent(FrameWidth, s.scale),
                            stereoaim::ScaledExtent(FrameHeight, s.scale)});
    s.picture->resize(s.pane->ContentSize());
    s.picture->SetMapping(s.scale, FrameHeight);
    CentreOnAim(side);
}

// Blinking: each marker turns on its own visibility.

void TForm1::Timer1Timer(QObject * /*Sender*/)
{
    Image3->setHidden(!Image3->isHidden());
    Image4->setHidden(!Image4->isHidden());
}
