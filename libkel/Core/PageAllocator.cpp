/*
 * Hands out fixed-size blocks from a singly linked list of aligned pages. Init makes the first
 * page; Allocate walks the list calling PageAllocate on each page, and makes a fresh front page
 * when none has room. Free needs no pool, because a block's address leads to its page header. Each
 * page keeps its own untouched position and free list, so a freed block is found again when
 * Allocate next reaches its page.
 */
#include "Core/PageAllocator.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace {

struct PageHeader
{
    char* nextFree;
    size_t blockSize;
    char* end;
    void* freeList;
    // Set to the header itself, so that Free's assert can check that a masked block address lands
    // on a page that was set up.
    PageHeader* owner;
    PageHeader* next;
};

static_assert(sizeof(PageHeader) <= Kel_PageAllocator::kHeaderSize,
              "page header must fit before the first block");

// Rounds up to the pointer size so a freed block can hold its link; with 8-byte pointers, 13
// becomes 16.
size_t RoundedBlockSize(size_t blockSize)
{
    const size_t align = sizeof(void*);
    return (blockSize + align - 1) & ~(align - 1);
}

bool IsUsableBlockSize(size_t blockSize)
{
    return blockSize > 0 && blockSize <= Kel_PageAllocator::kMaxBlockSize;
}

PageHeader* PageOf(void* block)
{
    return reinterpret_cast<PageHeader*>(
        reinterpret_cast<uintptr_t>(block) & ~(uintptr_t)(Kel_PageAllocator::kPageSize - 1));
}

} // namespace

void* Kel_PageAllocator::NewPage(void* page, size_t blockSize, void* next)
{
    if (!page || !IsUsableBlockSize(blockSize))
    {
        return nullptr;
    }
    assert(0 == (reinterpret_cast<uintptr_t>(page) & (kPageSize - 1)));
    PageHeader* header = static_cast<PageHeader*>(page);
    char* start = static_cast<char*>(page);
    header->nextFree = start + kHeaderSize;
    header->blockSize = RoundedBlockSize(blockSize);
    header->end = start + kPageSize;
    header->freeList = nullptr;
    header->owner = header;
    header->next = static_cast<PageHeader*>(next);
    return page;
}

void* Kel_PageAllocator::NewPage(size_t blockSize, void* next)
{
    if (!IsUsableBlockSize(blockSize))
    {
        return nullptr;
    }
    void* page = nullptr;
    if (0 != posix_memalign(&page, kPageSize, kPageSize))
    {
        return nullptr;
    }
    return NewPage(page, blockSize, next);
}

void* Kel_PageAllocator::PageAllocate(void* page)
{
    PageHeader* header = static_cast<PageHeader*>(page);
    char* block = header->nextFree;
    if (block)
    {
        // Example: a size of 4048 starting at page start + 48 leaves end - block = 4048, which is
        // less than 8096, so the page holds one block. A size of 16 gives 253 blocks.
        size_t size = header->blockSize;
        // Keep a next position only when a whole further block fits.
        header->nextFree = (size_t)(header->end - block) >= 2 * size ? block + size : nullptr;
        return block;
    }
    // Freed blocks are reused only after the untouched room runs out.
    void* freed = header->freeList;
    if (freed)
    {
        header->freeList = *static_cast<void**>(freed);
    }
    return freed;
}

void Kel_PageAllocator::Free(void* block)
{
    if (!block)
    {
        return;
    }
    PageHeader* header = PageOf(block);
    assert(header->owner == header);
    *static_cast<void**>(block) = header->freeList;
    header->freeList = block;
}

bool Kel_PageAllocator::Init(size_t size)
{
    blockSize = size;
    firstPage = nullptr;
    if (!IsUsableBlockSize(size))
    {
        return false;
    }
    firstPage = NewPage(size, nullptr);
    return firstPage != nullptr;
}

void* Kel_PageAllocator::Allocate()
{
    PageHeader* first = static_cast<PageHeader*>(firstPage);
    PageHeader* previous = nullptr;
    for (PageHeader* page = first; page; previous = page, page = page->next)
    {
        void* block = PageAllocate(page);
        if (!block)
        {
            continue;
        }
        if (previous)
        {
            // The serving page and the first page change places, so the page
            // with room is tried first next time.
            PageHeader* after = page->next;
            // Trace with the list first, P1, P2 (serving), P3: the result is P2, P1, first, P3.
            // When P2 directly follows first, the result is P2, first, P3.
            if (previous == first)
            {
                page->next = first;
            }
            else
            {
                page->next = first->next;
                previous->next = first;
            }
            first->next = after;
            firstPage = page;
        }
        return block;
    }
    // Either every page is full or Init left no page. The new page goes in front, and its first
    // block always comes from its untouched room, since any usable size fits once.
    void* page = NewPage(blockSize, firstPage);
    if (!page)
    {
        return nullptr;
    }
    firstPage = page;
    return PageAllocate(page);
}

void Kel_PageAllocator::Destroy()
{
    PageHeader* page = static_cast<PageHeader*>(firstPage);
    while (page)
    {
        PageHeader* next = page->next;
        free(page);
        page = next;
    }
    firstPage = nullptr;
}
