#include "FrameImage.h"

#include <cstdint>
#include <utility>

namespace stereoaim {

static_assert(sizeof(QRgb) == sizeof(std::uint32_t) && PicturePixel(1, 2, 3) == qRgb(1, 2, 3),
              "a frame's picture pixel is a QRgb");

namespace {

std::shared_ptr<ZeroedBlock> NewBlock(ZeroedBlock::Pages pages = ZeroedBlock::Pages::Now)
{
    return std::make_shared<ZeroedBlock>(FramePixels::Capacity * sizeof(std::uint32_t), pages);
}

} // namespace

PictureMemory::PictureMemory(ZeroedBlock::Pages pages)
    : front_{NewBlock(pages), NewBlock(pages)}, back_(NewBlock(pages))
{
}

void PictureMemory::MakeReal() const
{
    for (const auto &block : front_)
        block->MakeReal();
    back_->MakeReal();
}

FramePixels PictureMemory::Back()
{
    // Each image made by Image() holds its block once, however often it is
    // copied.
    if (back_.use_count() > 1)
        back_ = NewBlock();
    return {static_cast<std::uint32_t *>(back_->Data())};
}

void PictureMemory::BringToFront(int side)
{
    std::swap(front_.at(static_cast<std::size_t>(side)), back_);
}

QImage PictureMemory::Image(int side, const FramePixels &drawn) const
{
    const std::shared_ptr<ZeroedBlock> &block = front_.at(static_cast<std::size_t>(side));
    if (drawn.pixels != block->Data() || drawn.width <= 0 || drawn.height <= 0)
        return {};
    return QImage(
        static_cast<const uchar *>(block->Data()), drawn.width, drawn.height,
        static_cast<qsizetype>(drawn.width) * static_cast<qsizetype>(sizeof(std::uint32_t)),
        QImage::Format_RGB32,
        [](void *holder) { delete static_cast<std::shared_ptr<ZeroedBlock> *>(holder); },
        new std::shared_ptr<ZeroedBlock>(block));
}

} // namespace stereoaim
