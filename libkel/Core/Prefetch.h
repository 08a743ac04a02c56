#ifndef KEL_CORE_PREFETCH_H
#define KEL_CORE_PREFETCH_H

#include <cstddef>
#include <cstdint>

namespace Kel {

// Asks the caches for every line of [p, p + bytes), a little before the
// code reads them: a hint that reads nothing and cannot fault.
inline void PrefetchBytes(const void* p, size_t bytes)
{
    const uintptr_t kLine = 64;
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(p) & ~(kLine - 1); at < end; at += kLine)
    {
        __builtin_prefetch(reinterpret_cast<const void*>(at));
    }
}

} // namespace Kel

#endif // KEL_CORE_PREFETCH_H
