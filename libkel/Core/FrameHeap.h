// Kel::FrameHeap: the process's heap settings for running frames.
//
// A moving scene's frame allocates and frees the same large blocks every
// frame, in the engine and even more in a software GL driver (its vertex
// and binning buffers, megabytes at 10,000 objects). With the C library's
// defaults those blocks are mapped and unmapped, or the heap's top is
// given back to the system and taken again, every frame: each time the
// kernel hands out fresh zeroed pages and the frame pays a page fault per
// page. KeepFreedMemory tells the allocator to keep freed memory in the
// heap (blocks up to 32 MiB come from the heap, and up to 256 MiB of free
// space at its top is kept), so that a warm frame reuses the memory of the
// last one and makes no brk or mmap call. The cost: memory a game frees
// stays with the process instead of going back to the system.
//
// The heap is also put on transparent huge pages where the kernel gives
// them only to memory that asks (its "madvise" mode, the usual default). A
// game of many objects walks them all every frame, more memory than the
// caches hold, and with 4 KiB pages most of those reads also miss the
// address translation caches. The heap is grown at once by a reserve that
// is marked for huge pages and handed back to the allocator, which carves
// the game's objects from it; past it the heap grows in large steps, each
// marked when next watched (memory touched before it is marked keeps its
// small pages). The reserve is address space only: pages are taken as
// they are first written, 2 MiB at a time.
#ifndef KEL_FRAME_HEAP_H
#define KEL_FRAME_HEAP_H

#include <atomic>
#include <cstdint>

namespace Kel {

class FrameHeap
{
public:
    // Applies the settings once per process; later calls do nothing.
    // Answers whether they are in force.
    static bool KeepFreedMemory();

    // After the heap may have grown: marks the growth for huge pages.
    // Costs a comparison when it did not grow. Any thread may call it.
    static void Watch()
    {
        if (sHugePages.load(std::memory_order_relaxed))
        {
            WatchTop();
        }
    }

    // Whether the heap is put on huge pages, and the bytes marked so far.
    static bool UsesHugePages() { return sHugePages.load(std::memory_order_relaxed); }
    static uint64_t GetMarkedBytes() { return sMarkedBytes.load(std::memory_order_relaxed); }

    // Whether the kernel's setting (the text of its "enabled" file, the
    // mode in force in brackets) gives huge pages only to marked memory.
    static bool HugePagesNeedMarks(const char* kernelModes);

private:
    static void WatchTop();

    static std::atomic<bool> sHugePages;
    static std::atomic<uint64_t> sMarkedBytes;
};

} // namespace Kel

#endif
