#pragma once

#include <QImage>

#include <array>
#include <memory>

#include "frames/FrameResult.h"
#include "frames/ZeroedBlock.h"

namespace stereoaim {

// The memory of the window's pictures: one block for the picture each side
// shows, and a back block that the next load draws into, each with room
// for the largest frame, taken with the window.  A load that succeeds
// brings its back block to the front of its side, and the block the side
// showed becomes the back one; a refused load leaves what the sides show
// untouched, whatever it wrote behind them.  What is shown is an image of
// its block (the samples the difference table reads), which keeps the
// block alive: while an image of the back block is still held elsewhere (a
// copy someone kept of a picture once shown), the next load draws into
// fresh memory instead, so that no image changes under its holder.
class PictureMemory {
public:
    // The blocks' pages made real at once, or by MakeReal().
    explicit PictureMemory(ZeroedBlock::Pages pages = ZeroedBlock::Pages::Now);

    void MakeReal() const;

    // Where the next load draws.
    FramePixels Back();

    // After a load into Back() succeeded: `side` (0 or 1) shows what it drew.
    void BringToFront(int side);

    // The image of what the load drew into the block `side` now shows:
    // width x height pixels sharing that memory.  Null for an empty picture.
    QImage Image(int side, const FramePixels &drawn) const;

private:
    std::array<std::shared_ptr<ZeroedBlock>, 2> front_;
    std::shared_ptr<ZeroedBlock> back_;
};

} // namespace stereoaim
