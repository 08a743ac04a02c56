/*
 * Hands out small blocks from per-size slabs: sizes up to kMaxBlockSize round up to a multiple of
 * 16, and each class keeps a doubly linked list of slabs that still have room. A slab reuses freed
 * blocks before untouched ones. Slabs are aligned to their own size, so Free finds a block's slab
 * header by masking its address. One spin lock guards all classes and counters. Larger sizes, and
 * every size under AddressSanitizer, go to operator new and delete.
 */
#include "ObjectPool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KEL_OBJECT_POOL_USES_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_OBJECT_POOL_USES_HEAP 1
#endif
#endif

namespace Kel
{

namespace
{

const size_t kClassStep = 16;
const size_t kClassCount = ObjectPool::kMaxBlockSize / kClassStep;

struct Slab
{
    Slab* previous; // links in the class's list of slabs with room
    Slab* next;
    void* freeList; // freed blocks, each linking to the next
    char* untouched; // the next block never handed out; null when none fits
    char* end;
    uint32_t live;
    uint32_t blockSize;
    bool listed;    // in the class's list of slabs with room
};

// Rounded up to a multiple of kClassStep so every block starts 16-byte aligned within the slab;
// e.g. a 56-byte header takes 64 bytes.
const size_t kHeaderSize = (sizeof(Slab) + kClassStep - 1) & ~(kClassStep - 1);

struct SizeClass
{
    Slab* withRoom;
    bool keepsEmpty; // an empty slab waits in withRoom
};

// Constant-initialized: usable before and after any static constructor.
SizeClass sClasses[kClassCount];
std::atomic_flag sLock = ATOMIC_FLAG_INIT;
size_t sSlabCount = 0;
size_t sLiveBlocks = 0;

// Busy-waits on sLock for the whole scope; acquire and release order the slab and counter updates
// between threads.
class Guard
{
public:
    Guard()
    {
        while (sLock.test_and_set(std::memory_order_acquire))
        {
        }
    }
    ~Guard() { sLock.clear(std::memory_order_release); }
};

void Link(SizeClass& sizeClass, Slab* slab)
{
    slab->previous = nullptr;
    slab->next = sizeClass.withRoom;
    if (sizeClass.withRoom)
    {
        sizeClass.withRoom->previous = slab;
    }
    sizeClass.withRoom = slab;
    slab->listed = true;
}

void Unlink(SizeClass& sizeClass, Slab* slab)
{
    if (slab->previous)
    {
        slab->previous->next = slab->next;
    }
    else
    {
        sizeClass.withRoom = slab->next;
    }
    if (slab->next)
    {
        slab->next->previous = slab->previous;
    }
    slab->previous = nullptr;
    slab->next = nullptr;
    slab->listed = false;
}

Slab* NewSlab(size_t blockSize)
{
    void* memory = nullptr;
    if (0 != posix_memalign(&memory, ObjectPool::kSlabSize, ObjectPool::kSlabSize))
    {
        return nullptr;
    }
    Slab* slab = static_cast<Slab*>(memory);
    char* start = static_cast<char*>(memory);
    slab->previous = nullptr;
    slab->next = nullptr;
    slab->freeList = nullptr;
    slab->untouched = start + kHeaderSize;
    slab->end = start + ObjectPool::kSlabSize;
    slab->live = 0;
    slab->blockSize = uint32_t(blockSize);
    slab->listed = false;
    ++sSlabCount;
    return slab;
}

} // namespace

void* ObjectPool::Allocate(size_t size)
{
#if defined(KEL_OBJECT_POOL_USES_HEAP)
    return ::operator new(size);
#else
    if (size > kMaxBlockSize)
    {
        return ::operator new(size);
    }
    // E.g. size 17 gives index 1 and 32-byte blocks; sizes 0 through 16 share index 0 and 16-byte
    // blocks.
    const size_t index = size > 0 ? (size - 1) / kClassStep : 0;
    const size_t blockSize = (index + 1) * kClassStep;
    SizeClass& sizeClass = sClasses[index];

    Guard guard;
    Slab* slab = sizeClass.withRoom;
    if (!slab)
    {
        slab = NewSlab(blockSize);
        if (!slab)
        {
            throw std::bad_alloc();
        }
        Link(sizeClass, slab);
    }
    void* block = slab->freeList;
    if (block)
    {
        slab->freeList = *static_cast<void**>(block);
    }
    else
    {
        block = slab->untouched;
        char* after = slab->untouched + blockSize;
        // Set to null once less than a whole block remains before end, so a partial block is never
        // handed out.
        slab->untouched = (size_t)(slab->end - after) >= blockSize ? after : nullptr;
    }
    if (0 == slab->live)
    {
        sizeClass.keepsEmpty = false; // the kept empty slab, if it was this one, is in use
    }
    ++slab->live;
    ++sLiveBlocks;
    // A slab with neither free nor untouched blocks leaves the list, so the next Allocate takes
    // one that has room.
    if (!slab->freeList && !slab->untouched)
    {
        Unlink(sizeClass, slab);
    }
    return block;
#endif
}

void ObjectPool::Free(void* block, size_t size)
{
    if (!block)
    {
        return;
    }
#if defined(KEL_OBJECT_POOL_USES_HEAP)
    (void)size;
    ::operator delete(block);
#else
    if (size > kMaxBlockSize)
    {
        ::operator delete(block);
        return;
    }
    // This works because NewSlab aligned each slab to kSlabSize, which must be a power of two for
    // the mask.
    Slab* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabSize - 1));
    // The class comes from the slab itself. size only chooses pool or heap, so it must fall on the
    // same side of kMaxBlockSize as it did at Allocate.
    SizeClass& sizeClass = sClasses[slab->blockSize / kClassStep - 1];

    Guard guard;
    *static_cast<void**>(block) = slab->freeList;
    slab->freeList = block;
    --slab->live;
    --sLiveBlocks;
    // A slab that was full has room again and goes back on the list.
    if (!slab->listed)
    {
        Link(sizeClass, slab);
    }
    if (0 == slab->live)
    {
        // When the class already keeps an empty slab, this one is unlinked and released; otherwise
        // it stays listed as the kept one.
        if (sizeClass.keepsEmpty)
        {
            Unlink(sizeClass, slab);
            --sSlabCount;
            free(slab);
        }
        else
        {
            sizeClass.keepsEmpty = true;
        }
    }
#endif
}

bool ObjectPool::UsesSlabs()
{
#if defined(KEL_OBJECT_POOL_USES_HEAP)
    return false;
#else
    return true;
#endif
}

size_t ObjectPool::GetSlabCount()
{
    Guard guard;
    return sSlabCount;
}

size_t ObjectPool::GetLiveBlockCount()
{
    Guard guard;
    return sLiveBlocks;
}

} // namespace Kel
