#include "SampleStore.h"

#include <cstdlib>
#include <memory>
#include <new>

namespace stereoaim {

namespace {
constexpr std::size_t CacheLine = 64;
}

void SampleStore::Free::operator()(void *block) const noexcept
{
    std::free(block);
}

SampleStore::SampleStore()
{
    // One cache line more than the samples, to align them within.
    std::size_t space = Bytes + CacheLine;
    block_.reset(std::calloc(space, 1));
    void *aligned = block_.get();
    if (aligned == nullptr || std::align(CacheLine, Bytes, aligned, space) == nullptr)
        throw std::bad_alloc();
    samples_ = static_cast<std::int32_t *>(aligned);
}

} // namespace stereoaim
