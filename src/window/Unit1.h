#pragma once

#include <QWidget>

#include <cstdint>

#include "FrameMemory.h"
#include "frames/SampleStore.h"
#include "ui_Unit1.h"

class QFileDialog;
class QTimer;

// The main window: owns every control, both sample stores, the shared frame
// size with its limits, and both display scales.  The cursor and aim
// coordinates live only in the texts of Edit2 to Edit9.
class TForm1 : public QWidget, private Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget *Owner = nullptr);
    ~TForm1() override;

    // Read-only views of the window's state, for whoever drives it.
    // The side's samples, once a load's are all stored.
    const stereoaim::SampleStore &Samples(int side);
    float Scale(int side) const;
    std::int32_t CurrentFrameWidth() const { return FrameWidth; }
    std::int32_t CurrentFrameHeight() const { return FrameHeight; }
    // The file dialog of both loads, OpenDialog1.  Qt's dialog costs more to
    // make than the rest of the window (on Wayland and X11 chiefly its icons,
    // looked for in the desktop's icon theme), so the window is shown
    // without it and makes it right after its first paint, while the user
    // looks at it, or here when it is asked for before that.
    QFileDialog *OpenDialog();

private:
    void Button1Click(QObject *Sender);
    void Button2Click(QObject *Sender);
    void Image1MouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image2MouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void Image1Click(QObject *Sender);
    void Image2Click(QObject *Sender);
    void BitBtn2Click(QObject *Sender);
    void BitBtn3Click(QObject *Sender);
    void BitBtn4Click(QObject *Sender);
    void BitBtn5Click(QObject *Sender);
    void Timer1Timer(QObject *Sender);

    void LoadFrame(int side);
    void ShowDifferences();
    void CentreOnAim(int side);

    // The controls and state of one side: 1 left, 2 right.
    struct Side;
    Side SideOf(int side);
    void ChooseAndLoad(int side);
    void ShowCursor(int side, int X, int Y);
    void Aim(int side);
    void Zoom(int side, float (*step)(float));
    void ShowFrameSize(int side);
    // Gives the side's picture its size, the pane its scroll range for that
    // size, and the picture the side's scale and the shared frame height.
    void LayOut(int side, QSize pictureSize);
    // The frame at the side's scale, in picture pixels.
    QSize ScaledFrame(int side);
    // The side's aim becomes the top-left pixel of the frame.
    void ResetAim(int side);

    void WireEvents();

    QFileDialog *OpenDialog1 = nullptr;
    // The working folder at the window's creation, where the dialog opens.
    QString StartFolder;
    QTimer *Timer1 = nullptr;

    // Read through Frames, which waits until they are real and stored.
    stereoaim::SampleStore LeftFrame{stereoaim::ZeroedBlock::Pages::Later};
    stereoaim::SampleStore RightFrame{stereoaim::ZeroedBlock::Pages::Later};
    // The stores' memory with the pictures' and what the loads read into.
    stereoaim::FrameMemory Frames{LeftFrame, RightFrame};
    float LeftScale = 1.0F;
    float RightScale = 1.0F;
    std::int32_t FrameWidth = 0;
    std::int32_t FrameHeight = 0;
    std::int32_t MaxFrameWidth = 0;
    std::int32_t MaxFrameHeight = 0;
};

// The one main window, once the program has created it.
extern TForm1 *Form1;
