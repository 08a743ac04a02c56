// Kel_PageAllocator: a pool of equal-sized blocks carved from 4096-byte,
// 4096-aligned pages. A block finds its page by clearing the low 12 bits
// of its address, so freeing needs no lookup. Each page begins with a
// 48-byte header (six pointer-sized words):
//   next free position (null when no untouched room is left), block size,
//   page end, free-list head, owner (the page itself), next page.
// Blocks start after the header, so one page holds 4048 bytes of blocks.
// A freed block's first word links to the next freed block of its page.
//
// Block sizes are rounded up to a multiple of the pointer size, so a block
// is never smaller than asked for and always holds the free-list link.
// Not thread-safe: a pool belongs to one thread.
#ifndef KEL_CORE_PAGEALLOCATOR_H
#define KEL_CORE_PAGEALLOCATOR_H

#include <cstddef>

struct Kel_PageAllocator
{
    void* firstPage;
    size_t blockSize; // as given to Init

    static const size_t kPageSize = 4096;
    static const size_t kHeaderSize = 48;
    static const size_t kMaxBlockSize = kPageSize - kHeaderSize;

    // A new page for blocks of blockSize, linked to next; null when the heap
    // refuses or no block of that size fits in a page.
    static void* NewPage(size_t blockSize, void* next);

    // Sets up the header of a page the caller already holds (kPageSize
    // bytes, kPageSize-aligned). Returns the page, or null for a size that
    // does not fit.
    static void* NewPage(void* page, size_t blockSize, void* next);

    // A block of page: untouched room first, else a freed block; null when
    // the page has neither.
    static void* PageAllocate(void* page);

    // Returns block to its page's free list; null is ignored.
    static void Free(void* block);

    // Starts the pool with one page. False (and an empty pool, which refuses
    // every allocation) for a block size of 0 or above kMaxBlockSize, or when
    // the heap refuses; a refused first page is retried by Allocate.
    bool Init(size_t blockSize);

    // A block from the first page that has one; that page moves to the front
    // of the list. Makes a new first page when every page is full; null
    // when the heap refuses.
    void* Allocate();

    // Frees every page; every block handed out is gone with them.
    void Destroy();
};

#endif
