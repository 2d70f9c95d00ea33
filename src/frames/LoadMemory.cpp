#include "LoadMemory.h"

#include "frames/FileHead.h"
#include "frames/SampleStore.h"

namespace stereoaim {

void LoadMemory::Prepare()
{
    constexpr std::size_t LargestRows =
        static_cast<std::size_t>(SampleStore::Width) * 3 * SampleStore::Height;
    // Rows of a 24-bit file are padded to four bytes; 2048 pixels need none.
    file.Prepare(LargestRows + FileHead::Size);
    decoded.room.Prepare();
}

void LoadMemory::StorePending()
{
    if (pendingStore_ == nullptr)
        return;
    StoreRows(pendingRows_, *pendingStore_, nullptr);
    pendingStore_ = nullptr;
}

void DeliverRows(const PixelRows &rows, SampleStore &store, FramePixels *picture,
                 LoadMemory *memory)
{
    if (memory == nullptr || !memory->deferStore) {
        StoreRows(rows, store, picture);
        return;
    }
    if (picture != nullptr)
        DrawRows(rows, *picture);
    memory->pendingRows_ = rows;
    memory->pendingStore_ = &store;
}

} // namespace stereoaim
