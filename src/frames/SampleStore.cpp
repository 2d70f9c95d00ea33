#include "SampleStore.h"

namespace stereoaim {

SampleStore::SampleStore(ZeroedBlock::Pages pages)
    : block_(Bytes, pages), samples_(static_cast<std::int32_t *>(block_.Data()))
{
}

} // namespace stereoaim
