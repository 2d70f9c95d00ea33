#include "SampleStore.h"

namespace stereoaim {

SampleStore::SampleStore() : block_(Bytes), samples_(static_cast<std::int32_t *>(block_.Data()))
{
}

} // namespace stereoaim
