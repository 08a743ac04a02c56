#include "Core/ObjectPool.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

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

struct Arena;

struct Slab
{
    Slab* previous; // links in the class's list of slabs with room
    Slab* next;
    void* freeList; // freed blocks, each linking to the next
    char* untouched; // the next block never handed out; null when none fits
    char* end;
    Arena* arena;
    uint32_t live;
    uint32_t blockSize;
    bool listed;    // in the class's list of slabs with room
};

// Slabs are carved from 2 MiB arenas mapped apart from the heap, so that a
// wholly free arena goes back to the system at once. (Asking for huge pages
// there made creation slower and erratic: the system stalls to compact
// memory for them.)
const size_t kArenaSize = 2 * 1024 * 1024;
const uint32_t kSlabsPerArena = uint32_t(kArenaSize / ObjectPool::kSlabSize);
const uint32_t kAllSlabsFree = kSlabsPerArena >= 32 ? 0xffffffffu : ((1u << kSlabsPerArena) - 1);
static_assert(kSlabsPerArena <= 32, "one bit per slab of an arena");

struct Arena
{
    char* base;
    uint32_t freeSlabs; // bit i: slab i is free
    Arena* previous;    // links in the list of arenas with a free slab
    Arena* next;
    bool listed;
};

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
size_t sArenaCount = 0;
Arena* sArenasWithRoom = nullptr;
Arena* sEmptyArena = nullptr; // the one wholly free arena kept

class Guard
{
public:
    Guard()
    {
        // Held for a few instructions: spin, but let a preempted holder run.
        for (int spins = 0; sLock.test_and_set(std::memory_order_acquire); ++spins)
        {
            if (spins >= 64)
            {
                std::this_thread::yield();
                spins = 0;
            }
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

void LinkArena(Arena* arena)
{
    arena->previous = nullptr;
    arena->next = sArenasWithRoom;
    if (sArenasWithRoom)
    {
        sArenasWithRoom->previous = arena;
    }
    sArenasWithRoom = arena;
    arena->listed = true;
}

void UnlinkArena(Arena* arena)
{
    if (arena->previous)
    {
        arena->previous->next = arena->next;
    }
    else
    {
        sArenasWithRoom = arena->next;
    }
    if (arena->next)
    {
        arena->next->previous = arena->previous;
    }
    arena->previous = nullptr;
    arena->next = nullptr;
    arena->listed = false;
}

// A fresh arena, aligned to its size; null when the system refuses.
Arena* NewArena()
{
    Arena* arena = static_cast<Arena*>(malloc(sizeof(Arena)));
    if (!arena)
    {
        return nullptr;
    }
    // Twice the size, then the unaligned ends go back.
    const size_t span = 2 * kArenaSize;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (MAP_FAILED == mapped)
    {
        free(arena);
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kArenaSize - 1) & ~uintptr_t(kArenaSize - 1);
    if (aligned > start)
    {
        munmap(mapped, aligned - start);
    }
    const uintptr_t end = start + span;
    if (end > aligned + kArenaSize)
    {
        munmap(reinterpret_cast<void*>(aligned + kArenaSize), end - (aligned + kArenaSize));
    }
#if defined(MADV_POPULATE_WRITE)
    // The arena's pages are filled in at once, one call instead of a page
    // fault for every 4 KiB the first objects touch (refused by older
    // systems: then the faults come as usual).
    madvise(reinterpret_cast<void*>(aligned), kArenaSize, MADV_POPULATE_WRITE);
#endif
    arena->base = reinterpret_cast<char*>(aligned);
    arena->freeSlabs = kAllSlabsFree;
    arena->listed = false;
    ++sArenaCount;
    return arena;
}

Slab* NewSlab(size_t blockSize)
{
    Arena* arena = sArenasWithRoom;
    if (!arena)
    {
        arena = NewArena();
        if (!arena)
        {
            return nullptr;
        }
        LinkArena(arena);
    }
    const uint32_t index = uint32_t(__builtin_ctz(arena->freeSlabs));
    arena->freeSlabs &= ~(1u << index);
    if (sEmptyArena == arena)
    {
        sEmptyArena = nullptr;
    }
    if (0 == arena->freeSlabs)
    {
        UnlinkArena(arena);
    }

    char* start = arena->base + size_t(index) * ObjectPool::kSlabSize;
    Slab* slab = reinterpret_cast<Slab*>(start);
    slab->previous = nullptr;
    slab->next = nullptr;
    slab->freeList = nullptr;
    slab->untouched = start + kHeaderSize;
    slab->end = start + ObjectPool::kSlabSize;
    slab->arena = arena;
    slab->live = 0;
    slab->blockSize = uint32_t(blockSize);
    slab->listed = false;
    ++sSlabCount;
    return slab;
}

// The slab goes back to its arena; an arena left wholly free is unmapped,
// but for one kept against the next slab.
void ReleaseSlab(Slab* slab)
{
    Arena* arena = slab->arena;
    const uint32_t index = uint32_t((reinterpret_cast<char*>(slab) - arena->base) / ObjectPool::kSlabSize);
    --sSlabCount;
    arena->freeSlabs |= 1u << index;
    if (!arena->listed)
    {
        LinkArena(arena);
    }
    if (kAllSlabsFree != arena->freeSlabs)
    {
        return;
    }
    if (!sEmptyArena)
    {
        sEmptyArena = arena;
        return;
    }
    UnlinkArena(arena);
    munmap(arena->base, kArenaSize);
    free(arena);
    --sArenaCount;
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
        slab->untouched = (size_t)(slab->end - after) >= blockSize ? after : nullptr;
    }
    if (0 == slab->live)
    {
        sizeClass.keepsEmpty = false; // the kept empty slab, if it was this one, is in use
    }
    ++slab->live;
    ++sLiveBlocks;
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
    Slab* slab = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(kSlabSize - 1));
    SizeClass& sizeClass = sClasses[slab->blockSize / kClassStep - 1];

    Guard guard;
    *static_cast<void**>(block) = slab->freeList;
    slab->freeList = block;
    --slab->live;
    --sLiveBlocks;
    if (!slab->listed)
    {
        Link(sizeClass, slab);
    }
    if (0 == slab->live)
    {
        if (sizeClass.keepsEmpty)
        {
            Unlink(sizeClass, slab);
            ReleaseSlab(slab);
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

size_t ObjectPool::GetArenaCount()
{
    Guard guard;
    return sArenaCount;
}

size_t ObjectPool::GetLiveBlockCount()
{
    Guard guard;
    return sLiveBlocks;
}

} // namespace Kel
