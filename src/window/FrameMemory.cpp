#include "FrameMemory.h"

#include <QWidget>

#include <exception>
#include <memory>
#include <utility>

#include "AfterNextPaint.h"

namespace stereoaim {

namespace {

// Waits for what `made` stands for; passes on what it threw, once.
void WaitOnce(std::shared_future<void> &made)
{
    if (made.valid())
        std::exchange(made, {}).get();
}

} // namespace

FrameMemory::FrameMemory(SampleStore &left, SampleStore &right)
    : left_(left), right_(right), pictures_(ZeroedBlock::Pages::Later)
{
    buffers_.deferStore = true;
}

void FrameMemory::MakeReal()
{
    WaitForMemory(); // a load may have come first
    auto pictures = std::make_shared<std::promise<void>>();
    picturesMade_ = pictures->get_future().share();
    memoryMade_ = std::async(std::launch::async, [this, pictures] {
                      try {
                          pictures_.MakeReal();
                          buffers_.Prepare();
                      } catch (...) {
                          // Told once, by the pictures' wait, which every
                          // wait passes first; the stores are left to be
                          // made real as they are written.
                          pictures->set_exception(std::current_exception());
                          return;
                      }
                      pictures->set_value();
                      left_.MakeReal();
                      right_.MakeReal();
                  }).share();
}

void FrameMemory::WaitForMemory()
{
    WaitOnce(picturesMade_);
    WaitOnce(memoryMade_);
    if (samplesStored_.valid())
        samplesStored_.get();
    else
        buffers_.StorePending();
}

void FrameMemory::WaitForLoadMemory()
{
    WaitOnce(picturesMade_);
    if (samplesStored_.valid())
        samplesStored_.get();
    else if (buffers_.Pending())
        WaitForMemory(); // stores the samples here, into stores made real
}

FrameMemory::LoadTarget FrameMemory::ForLoad(int side)
{
    WaitForLoadMemory();
    return {side == 0 ? left_ : right_, pictures_.Back(), buffers_};
}

QImage FrameMemory::Show(int side, const FramePixels &drawn, QWidget &picture)
{
    // The picture is drawn; the samples are stored once it is painted,
    // while the user looks at it, or before anything needs them.
    if (buffers_.Pending())
        StoreAfterPaint(picture);
    pictures_.BringToFront(side);
    return pictures_.Image(side, drawn);
}

void FrameMemory::StoreAfterPaint(QWidget &picture)
{
    new AfterNextPaint(&picture, [this] {
        if (buffers_.Pending() && !samplesStored_.valid())
            samplesStored_ = std::async(std::launch::async, [this, stores = memoryMade_] {
                if (stores.valid())
                    stores.wait();
                buffers_.StorePending();
            });
    });
}

const SampleStore &FrameMemory::Samples(int side)
{
    WaitForMemory();
    return side == 0 ? left_ : right_;
}

} // namespace stereoaim
