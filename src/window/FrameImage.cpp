#include "FrameImage.h"

#include <cstdint>

namespace stereoaim {

static_assert(sizeof(QRgb) == sizeof(std::uint32_t) && PicturePixel(1, 2, 3) == qRgb(1, 2, 3),
              "a frame's picture pixel is a QRgb");

namespace {

std::shared_ptr<ZeroedBlock> NewBlock(ZeroedBlock::Pages pages = ZeroedBlock::Pages::Now)
{
    return std::make_shared<ZeroedBlock>(FramePixels::Capacity * sizeof(std::uint32_t), pages);
}

} // namespace

PictureMemory::PictureMemory(ZeroedBlock::Pages pages) : block_(NewBlock(pages))
{
}

FramePixels PictureMemory::Target(const QImage &shown)
{
    // Each image made by Image() holds the block once, however often it is
    // copied; the copies of the shown one count in its own sharing.
    const long images = block_.use_count() - 1;
    const bool shownAlone =
        !shown.isNull() && shown.constBits() == block_->Data() && shown.isDetached();
    if (images > (shownAlone ? 1 : 0))
        block_ = NewBlock();
    return {static_cast<std::uint32_t *>(block_->Data())};
}

QImage PictureMemory::Image(const FramePixels &drawn) const
{
    if (drawn.pixels != block_->Data() || drawn.width <= 0 || drawn.height <= 0)
        return {};
    return QImage(
        static_cast<const uchar *>(block_->Data()), drawn.width, drawn.height,
        static_cast<qsizetype>(drawn.width) * static_cast<qsizetype>(sizeof(std::uint32_t)),
        QImage::Format_RGB32,
        [](void *holder) { delete static_cast<std::shared_ptr<ZeroedBlock> *>(holder); },
        new std::shared_ptr<ZeroedBlock>(block_));
}

} // namespace stereoaim
