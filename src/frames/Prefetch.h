#pragma once

// Asking for a cache line ahead of its use.

#include <cstdint>

// Every x86-64 processor has SSE, and with it the prefetch instruction;
// GCC and Clang say so with __SSE2__, MSVC only by the target.
#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace stereoaim {

// Asks for the cache line that holds `address` to be on its way in; nothing
// where the compiler has no way to ask.  An address, not a pointer: it may
// lie past the data, where a prefetch is harmless.
inline void Prefetch([[maybe_unused]] std::uintptr_t address)
{
#if defined(__SSE2__) || defined(_M_X64)
    _mm_prefetch(reinterpret_cast<const char *>(address), _MM_HINT_T0);
#elif defined(__GNUC__)
    __builtin_prefetch(reinterpret_cast<const void *>(address));
#endif
}

} // namespace stereoaim
