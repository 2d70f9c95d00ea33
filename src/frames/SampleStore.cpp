#include "SampleStore.h"

#include <cstdlib>
#include <new>

namespace stereoaim {

void SampleStore::FreeDeleter::operator()(std::int32_t *p) const noexcept
{
    std::free(p);
}

SampleStore::SampleStore()
    : samples_(static_cast<std::int32_t *>(std::calloc(Count, sizeof(std::int32_t))))
{
    if (!samples_)
        throw std::bad_alloc();
}

} // namespace stereoaim
