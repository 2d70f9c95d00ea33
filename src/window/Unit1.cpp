#include "Unit1.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>

#include <chrono>

#include "AfterNextPaint.h"
#include "DesktopCentring.h"
#include "decoder/QtPictureDecoder.h"
#include "frames/FrameReader.h"
#include "geometry/Decimal.h"
#include "geometry/Geometry.h"
#include "matching/Differences.h"
#include "platform/Exception.h"
#include "platform/FileOpenDialog.h"
#include "platform/WindowBorder.h"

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

// The frame size until the first load, in pixels.
constexpr std::int32_t StartFrameWidth = 320;
constexpr std::int32_t StartFrameHeight = 240;

// How long each marker shows, and then hides.
constexpr std::chrono::milliseconds BlinkInterval{800};

// Where a load parks its side's marker, on both axes, in pixels of the pane
// scrolled home: the marker's centre pixel (8, 8 within it) on the pane's
// pixel (1, 1), which is where the top-left frame pixel's centre lies at a
// scale near 1.  The form puts both markers there at start.
constexpr int ParkedMarkerPlace = -7;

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

// A zoom glyph with its pure white see-through, so the button face shows
// through it.
QIcon WithWhiteSeeThrough(const QIcon &glyph, QSize size)
{
    QPixmap pixmap = glyph.pixmap(size);
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white, Qt::MaskInColor));
    return QIcon(pixmap);
}

// The form's icon with the program's icon at every other size it is drawn
// at, so that a desktop shows the drawing made for the size it asks for (16
// px in a title bar, 24 at 150 %) rather than the 32 px one scaled.
QIcon AtEverySize(QIcon icon)
{
    for (const QFileInfo &file : QDir(QStringLiteral(":/stereoaim/icons")).entryInfoList())
        icon.addFile(file.filePath());
    return icon;
}

// What a read of one frame file came to, in the window's terms.  The
// reader's own types and texts are met here and nowhere else.
struct FrameRead {
    bool loaded = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Why a file was refused; empty where the refusal is silent (a frame
    // beyond the limits).
    QString refusal;
};

// Reads the file into the store and, in the same pass, into picture: the
// pixels shown are the samples just stored.
FrameRead ReadFrame(const QString &path, SampleStore &store, std::int32_t maxWidth,
                    std::int32_t maxHeight, stereoaim::FramePixels &picture,
                    stereoaim::LoadMemory &memory)
{
    // Files of other formats, depths and layouts go to Qt's readers, whose
    // pixels become the samples under the same limits.  The reader takes
    // names in UTF-8 on every system (QFile::encodeName would give Windows'
    // 8-bit code page there).
    stereoaim::QtPictureDecoder decoder;
    const stereoaim::FrameResult result = stereoaim::ReadFrameFile(
        path.toUtf8().toStdString(), store, maxWidth, maxHeight, &decoder, &picture, &memory);
    if (result.Loaded())
        return {true, result.width, result.height, {}};
    if (stereoaim::IsSilent(result.fault))
        return {};
    return {false, 0, 0, QString::fromStdString(stereoaim::FaultText(result))};
}

} // namespace

struct TForm1::Side {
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
        return {LeftScale, ScrollBox1, Image1, Image3, Edit2, Edit3, Edit4, Edit5, Label17};
    return {RightScale, ScrollBox2, Image2, Image4, Edit6, Edit7, Edit8, Edit9, Label18};
}

TForm1::TForm1(QWidget *Owner) : QWidget(Owner)
{
    InitResources();
    setupUi(this);

    // What the form cannot say: pixel-sized fonts, captions whose width
    // follows their text, pictures with a see-through colour, an icon of
    // many sizes, and the components.  Liberation Sans keeps the widths of
    // the classic 8-point sans serif closely enough for every caption to fit
    // its place, and has Arial's: where a system has neither face, it
    // stands in for both.
    QFont windowFont;
    windowFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont tableFont;
    tableFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    tableFont.setPixelSize(11);
    Label6->setFont(tableFont);
    for (QLabel *label : {Label2, Label3, Label4, Label5, Label8, Label7, Label9})
        label->adjustSize();
    const QPixmap marker(QStringLiteral(":/stereoaim/marker.xpm"));
    Image3->SetPicture(marker);
    Image4->SetPicture(marker);
    for (QPushButton *button : {BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        button->setIcon(WithWhiteSeeThrough(button->icon(), button->iconSize()));
    setWindowIcon(AtEverySize(windowIcon()));
    stereoaim::SetSingleBorder(*this);
    stereoaim::CentreOnDesktop(*this);

    // Right after the first paint, the frames' memory starts to be made real
    // on its thread, and the file dialog is made here meanwhile
    // (OpenDialog()), in the folder the program starts in, whatever is
    // current by then.
    StartFolder = QDir::currentPath();
    new stereoaim::AfterNextPaint(this, [this] {
        Frames.MakeReal();
        OpenDialog();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(BlinkInterval);
    WireEvents();
    Timer1->start();

    // Defaults; both scales start at 1 as declared, and the markers where
    // the form puts them.
    MaxFrameWidth = SampleStore::Width;
    MaxFrameHeight = SampleStore::Height;
    Label1->setText(Label1->text().arg(MaxFrameWidth).arg(MaxFrameHeight));
    FrameWidth = StartFrameWidth;
    FrameHeight = StartFrameHeight;
    for (int side : {LeftSide, RightSide}) {
        // Until its first load or zoom a picture keeps the form's size.
        LayOut(side, SideOf(side).picture->size());
        ResetAim(side);
    }
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

const SampleStore &TForm1::Samples(int side)
{
    return Frames.Samples(side - 1);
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

QFileDialog *TForm1::OpenDialog()
{
    if (OpenDialog1 == nullptr) {
        // The system's own dialog where there is one to show (Windows),
        // otherwise Qt's, with the same options either way.
        OpenDialog1 = new stereoaim::FileOpenDialog(this, StartFolder);
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    }
    return OpenDialog1;
}

void TForm1::ChooseAndLoad(int side)
{
    QFileDialog *dialog = OpenDialog();
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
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
    // The path as the system writes it (C:\... on Windows), in Edit1 and in
    // every message that names the file.
    Edit1->setText(QDir::toNativeSeparators(OpenDialog1->selectedFiles().value(0)));
    const QString path = Edit1->text();
    const Side s = SideOf(side);

    stereoaim::FrameMemory::LoadTarget load = Frames.ForLoad(side - 1);
    const FrameRead read =
        ReadFrame(path, load.samples, MaxFrameWidth, MaxFrameHeight, load.picture, load.buffers);
    if (!read.loaded) {
        // A refused file changes nothing but the path and the size text.
        ShowFrameSize(side);
        if (read.refusal.isEmpty())
            return;
        throw Exception(QStringLiteral("Файл «%1» не загружен: %2.").arg(path, read.refusal));
    }

    FrameWidth = read.width;
    FrameHeight = read.height;
    s.picture->SetImage(Frames.Show(side - 1, load.picture, *s.picture));
    s.scale = stereoaim::LoadScale(FrameWidth);
    LayOut(side, ScaledFrame(side));
    // The other picture's rows count from the shared height too.
    const Side other = SideOf(side == LeftSide ? RightSide : LeftSide);
    other.picture->SetMapping(other.scale, FrameHeight);
    s.pane->SetHorzPosition(0);
    s.pane->SetVertPosition(0);
    s.pane->PlaceChild(s.marker, ParkedMarkerPlace, ParkedMarkerPlace);
    ResetAim(side);
    ShowFrameSize(side);
}

void TForm1::LayOut(int side, QSize pictureSize)
{
    const Side s = SideOf(side);
    s.picture->resize(pictureSize);
    s.pane->SetContentSize(pictureSize);
    s.picture->SetMapping(s.scale, FrameHeight);
}

QSize TForm1::ScaledFrame(int side)
{
    const float scale = SideOf(side).scale;
    return {stereoaim::ScaledExtent(FrameWidth, scale),
            stereoaim::ScaledExtent(FrameHeight, scale)};
}

void TForm1::ResetAim(int side)
{
    const Side s = SideOf(side);
    SetDecimal(s.aimX, 1);
    SetDecimal(s.aimY, FrameHeight);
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
    const std::int32_t aimX = EditValue(s.aimX);
    const std::int32_t aimY = EditValue(s.aimY);
    s.pane->SetHorzPosition(
        stereoaim::HorzScrollTarget(aimX, s.scale, FrameWidth, s.picture->width()));
    s.pane->SetVertPosition(
        stereoaim::VertScrollTarget(aimY, s.scale, FrameHeight, s.picture->height()));
    // From the positions as the pane clamped them, so the marker lands on
    // the aimed pixel whether or not the request could be met.
    s.pane->PlaceChild(s.marker, stereoaim::MarkerLeft(aimX, s.scale, s.pane->HorzPosition()),
                       stereoaim::MarkerTop(aimY, s.scale, FrameHeight, s.pane->VertPosition()));
}

void TForm1::ShowDifferences()
{
    const std::int32_t leftX = EditValue(Edit4);
    const std::int32_t leftY = EditValue(Edit5);
    const std::int32_t rightX = EditValue(Edit8);
    const std::int32_t rightY = EditValue(Edit9);
    // All four are read before the table changes, so a text that is no
    // number leaves the previous table in place.
    const SampleStore &left = Frames.Samples(LeftSide - 1);
    const SampleStore &right = Frames.Samples(RightSide - 1);
    const stereoaim::DifferenceGrid grid = stereoaim::ComputeDifferences(
        left, right, FrameWidth, FrameHeight, leftX, leftY, rightX, rightY);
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
    LayOut(side, ScaledFrame(side));
    CentreOnAim(side);
}

// Blinking: each marker turns on its own visibility.

void TForm1::Timer1Timer(QObject * /*Sender*/)
{
    Image3->setHidden(!Image3->isHidden());
    Image4->setHidden(!Image4->isHidden());
}
