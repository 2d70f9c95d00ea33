#pragma once

#include <QImage>

#include <future>

#include "FrameImage.h"
#include "frames/FrameResult.h"
#include "frames/LoadMemory.h"
#include "frames/SampleStore.h"

class QWidget;

namespace stereoaim {

// The memory of the window's two frames: each side's samples (the window's
// own stores, which it reads only through Samples), the pictures the loads
// draw, and what the loads read files and decode pictures into.  It is zero
// from the start, mapped but not yet real.  Making its 150 MB real takes
// longer than building and showing the window, and is done on a thread of
// its own once the window has painted, while the user looks for a file to
// load: first what a load writes while the user waits (the pictures, the
// load buffers), then the stores.  A load draws its picture at once and
// leaves its samples to a thread that starts once the picture is painted,
// while the user looks at it.  Whoever reads the samples waits for all of
// that first.  Sides count 0 left, 1 right.
class FrameMemory {
public:
    // `left` and `right` are the window's sample stores, made with their
    // pages left for later, and outlive this.
    FrameMemory(SampleStore &left, SampleStore &right);

    FrameMemory(const FrameMemory &) = delete;
    FrameMemory &operator=(const FrameMemory &) = delete;

    // Starts making it all real, on a thread of its own; the window calls
    // this once, right after its first paint.
    void MakeReal();

    // Where a load of one side goes.
    struct LoadTarget {
        SampleStore &samples;
        // The picture behind the one the side shows.
        FramePixels picture;
        LoadMemory &buffers;
    };
    // Once the pictures and the load buffers are real and the last load's
    // samples are stored.  Throws std::bad_alloc, once, when the system had
    // not the memory for the pictures.
    LoadTarget ForLoad(int side);

    // After a load into ForLoad(side) succeeded: the side shows what it
    // drew, and this is its image, sharing that memory.  Samples the load
    // left to store are stored on a thread once `picture`, the widget that
    // shows the image, has painted.
    QImage Show(int side, const FramePixels &drawn, QWidget &picture);

    // The side's samples, once they and every store are real and the last
    // load's samples are stored.  Throws std::bad_alloc, once, when the
    // system had not the memory.
    const SampleStore &Samples(int side);

private:
    void WaitForMemory();
    void WaitForLoadMemory();
    void StoreAfterPaint(QWidget &picture);

    SampleStore &left_;
    SampleStore &right_;
    PictureMemory pictures_;
    LoadMemory buffers_;
    // Makes the pages of all the above real; stores the samples of each
    // load once its picture is painted.  Declared last, so that they are
    // waited for before the memory goes.
    std::shared_future<void> picturesMade_;
    std::shared_future<void> memoryMade_;
    std::future<void> samplesStored_;
};

} // namespace stereoaim
