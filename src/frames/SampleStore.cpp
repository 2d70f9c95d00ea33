#include "SampleStore.h"

#include <new>

#include <sys/mman.h>

namespace stereoaim {

void SampleStore::Unmap::operator()(std::int32_t *p) const noexcept
{
    ::munmap(p, Bytes);
}

// Taken straight from the system: zeroed pages that cost memory only once
// written, aligned to a page, so that every column, and every run of 16
// rows in it, starts on a cache line.
SampleStore::SampleStore()
{
    void *pages =
        ::mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    samples_.reset(static_cast<std::int32_t *>(pages));
}

} // namespace stereoaim
