#include "Core/Allocator.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex sAllocatorLock; // create and release are rare; a lock keeps the count exact
Kel_Allocator* sAllocator = nullptr;
std::int32_t sUseCount = 0;

std::atomic<bool> sLogDisabled{false}; // read by Kel_VLog on any thread

} // namespace

Kel_Allocator* Kel_AllocatorCreate()
{
    std::lock_guard<std::mutex> guard(sAllocatorLock);
    if (0 == sUseCount || !sAllocator)
    {
        sAllocator = new Kel_Allocator{nullptr};
    }
    ++sUseCount;
    return sAllocator;
}

void Kel_AllocatorRelease(Kel_Allocator* allocator)
{
    std::lock_guard<std::mutex> guard(sAllocatorLock);
    if (sUseCount <= 0)
    {
        return;
    }
    if (0 == --sUseCount)
    {
        // The process-wide handle is the one that goes, whatever was passed
        // in: a stray pointer must not be deleted, and a null must not leak it.
        delete sAllocator;
        sAllocator = nullptr;
    }
    (void)allocator;
}

const std::int32_t* Kel_AllocatorGetUseCount()
{
    return &sUseCount;
}

void Kel_LogEnable()
{
    sLogDisabled.store(false, std::memory_order_relaxed);
}

void Kel_LogDisable()
{
    sLogDisabled.store(true, std::memory_order_relaxed);
}

bool Kel_LogIsEnabled()
{
    return !sLogDisabled.load(std::memory_order_relaxed);
}
