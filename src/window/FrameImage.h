#pragma once

#include <QImage>

#include <memory>

#include "frames/FrameResult.h"
#include "frames/ZeroedBlock.h"

namespace stereoaim {

// The memory of one side's picture: room for the largest frame, taken with
// the window and made real at once, and drawn into by every load of the
// side, so that no load allocates or waits while pages are provided.  The
// picture that a load drew is shown as an image of that memory (what is
// shown is the samples the difference table reads), which keeps the memory
// alive.  While an image other than the one the side shows still holds it
// (a copy someone kept), the next load draws into fresh memory instead, so
// that no image changes under its holder.
class PictureMemory {
public:
    // The memory's pages made real at once, or by MakeReal().
    explicit PictureMemory(ZeroedBlock::Pages pages = ZeroedBlock::Pages::Now);

    void MakeReal() const { block_->MakeReal(); }

    // Where the side's next load draws.  `shown` is the image the side shows
    // now, which a load that draws replaces.
    FramePixels Target(const QImage &shown);

    // The image of what a load drew into the last Target(): width x height
    // pixels sharing this memory.  Null for an empty picture.
    QImage Image(const FramePixels &drawn) const;

private:
    std::shared_ptr<ZeroedBlock> block_;
};

} // namespace stereoaim
