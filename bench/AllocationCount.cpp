// The process's global operator new and delete, replaced by ones that count
// each allocation.  They live in a file of their own: where GCC inlines a
// replaced operator delete into the code that made the block with a
// new-expression, it sees std::free take a pointer from operator new and
// warns (-Wmismatched-new-delete), as it did building the benchmarks for
// aarch64.  Out of line, new and delete pair as the language pairs them.

#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

long stereoaim::bench::AllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept
{
    std::free(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}
