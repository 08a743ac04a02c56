#include "FrameHeap.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Kel {

namespace {

bool Apply()
{
#if defined(__GLIBC__)
    // Setting the thresholds also turns off the allocator's own adjustment
    // of them, which would otherwise move blocks between the heap and
    // mappings as their sizes change.
    bool ok = 1 == mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ok = 1 == mallopt(M_TRIM_THRESHOLD, 256 << 20) && ok;
    ok = 1 == mallopt(M_TOP_PAD, 4 << 20) && ok;
    return ok;
#else
    return false;
#endif
}

} // anonymous namespace

bool FrameHeap::KeepFreedMemory()
{
    static const bool applied = Apply();
    return applied;
}

} // namespace Kel
