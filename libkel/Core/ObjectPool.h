// Kel::ObjectPool: the blocks of the engine objects that games make by the
// hundred thousand (display objects, their paths, tesselators, geometries
// and paints, Lua proxies), which take them through class operators new
// and delete. A block costs a few instructions and no per-block header,
// where the system heap costs a few hundred and a header.
//
// Blocks come in size classes of 16 bytes up to 512 bytes (larger sizes go
// to the system heap). Each class carves its blocks from 64 KiB slabs
// aligned to 64 KiB, so a block finds its slab by clearing the low bits of
// its address. A slab starts with a header: the class's list links, its
// arena, its free-list head, its untouched room and its count of live
// blocks. Slabs come from 2 MiB arenas mapped from the system apart from
// the heap.
//
// Memory goes back: a slab whose last block is freed returns to its arena,
// except one empty slab per class kept against a create and remove cycle
// that would otherwise take and return a slab each time, and an arena
// whose slabs are all free is unmapped, except one kept likewise. A freed
// block is handed out again before untouched room, so a game that removes
// objects and makes others reuses the same memory.
//
// Safe from any thread (a short spin lock guards the classes). Builds with
// the address sanitizer take every block from the system heap, so that the
// sanitizer still sees each block's bounds and lifetime.
#ifndef KEL_OBJECT_POOL_H
#define KEL_OBJECT_POOL_H

#include <cstddef>

namespace Kel
{

class ObjectPool
{
public:
    static const size_t kSlabSize = 64 * 1024;
    static const size_t kMaxBlockSize = 512;

    // A block of at least size bytes, 16-byte aligned; throws std::bad_alloc
    // when the heap refuses (as operator new does).
    static void* Allocate(size_t size);
    // Gives back a block that Allocate handed out for the same size; null is
    // ignored.
    static void Free(void* block, size_t size);

    // Whether blocks come from slabs (false in sanitizer builds).
    static bool UsesSlabs();
    // The slabs in use, the arenas mapped, and the blocks handed out and not
    // yet freed.
    static size_t GetSlabCount();
    static size_t GetArenaCount();
    static size_t GetLiveBlockCount();
};

} // namespace Kel

// Class operators new and delete that take the class's blocks from the pool;
// put in the public part of a class whose objects are made in numbers.
#define KEL_POOLED_OBJECT \
    static void* operator new(std::size_t size) { return ::Kel::ObjectPool::Allocate(size); } \
    static void operator delete(void* block, std::size_t size) { ::Kel::ObjectPool::Free(block, size); }

#endif
