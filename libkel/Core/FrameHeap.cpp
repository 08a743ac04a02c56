#include "Core/FrameHeap.h"

#include <cstdio>
#include <cstdlib> // defines __GLIBC__ on the GNU C library
#include <cstring>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__GLIBC__) && defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#define KEL_HEAP_HUGE_PAGES 1
#endif

namespace Kel {

std::atomic<bool> FrameHeap::sHugePages(false);
std::atomic<uint64_t> FrameHeap::sMarkedBytes(0);

namespace {

const size_t kTopKept = 256u << 20;
const size_t kOwnMapping = 32u << 20;

#if KEL_HEAP_HUGE_PAGES

// Under the top the heap keeps, so that giving the reserve back leaves it
// in the heap; taken in blocks the allocator serves from the heap.
const size_t kReserve = 192u << 20;
const size_t kReserveBlock = 16u << 20;
// With huge pages the heap grows by this much at a time (else 4 MiB).
const size_t kGrowthStep = 64u << 20;
const uintptr_t kPage = 4096;

// The heap's end when last marked; marks are made one at a time.
std::atomic<char*> sMarkedTop(nullptr);
std::mutex sMarking;

bool KernelMarksHugePages()
{
    char modes[128] = {0};
    if (FILE* file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r"))
    {
        if (!fgets(modes, sizeof(modes), file))
        {
            modes[0] = '\0';
        }
        fclose(file);
    }
    return FrameHeap::HugePagesNeedMarks(modes);
}

// The bytes marked.
uint64_t Mark(char* from, char* to)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(from) & ~(kPage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(to);
    if (end > start && 0 == madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE))
    {
        return end - start;
    }
    return 0;
}

// Grows the heap by the reserve, marks it and gives it back.
bool MarkReserve(std::atomic<uint64_t>& marked)
{
    std::lock_guard<std::mutex> lock(sMarking);
    char* bottom = static_cast<char*>(sbrk(0));
    void* blocks[kReserve / kReserveBlock] = {};
    for (void*& block : blocks)
    {
        block = malloc(kReserveBlock);
    }
    char* top = static_cast<char*>(sbrk(0));
    sMarkedTop.store(top);
    const bool grown = reinterpret_cast<char*>(-1) != bottom && reinterpret_cast<char*>(-1) != top && top > bottom;
    if (grown)
    {
        marked += Mark(bottom, top);
    }
    for (void* block : blocks)
    {
        free(block);
    }
    return grown;
}

#endif

} // anonymous namespace

bool FrameHeap::HugePagesNeedMarks(const char* kernelModes)
{
    // "always" backs the heap with huge pages already; "never" gives none.
    return kernelModes && strstr(kernelModes, "[madvise]");
}

bool FrameHeap::KeepFreedMemory()
{
    static const bool applied = [] {
#if defined(__GLIBC__)
        // Setting the thresholds also turns off the allocator's own
        // adjustment of them, which would otherwise move blocks between the
        // heap and mappings as their sizes change.
        bool ok = 1 == mallopt(M_MMAP_THRESHOLD, (int)kOwnMapping);
        ok = 1 == mallopt(M_TRIM_THRESHOLD, (int)kTopKept) && ok;
#if KEL_HEAP_HUGE_PAGES
        const bool huge = ok && KernelMarksHugePages();
        ok = 1 == mallopt(M_TOP_PAD, huge ? (int)kGrowthStep : 4 << 20) && ok;
        sHugePages.store(huge && ok && MarkReserve(sMarkedBytes));
#else
        ok = 1 == mallopt(M_TOP_PAD, 4 << 20) && ok;
#endif
        return ok;
#else
        return false;
#endif
    }();
    return applied;
}

void FrameHeap::WatchTop()
{
#if KEL_HEAP_HUGE_PAGES
    char* top = static_cast<char*>(sbrk(0));
    if (top == sMarkedTop.load(std::memory_order_relaxed) || reinterpret_cast<char*>(-1) == top)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(sMarking);
    top = static_cast<char*>(sbrk(0));
    char* marked = sMarkedTop.load();
    if (top > marked)
    {
        sMarkedBytes += Mark(marked, top);
    }
    sMarkedTop.store(top); // a heap trimmed back needs no new mark
#endif
}

} // namespace Kel
