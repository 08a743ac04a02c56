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
#ifndef KEL_FRAME_HEAP_H
#define KEL_FRAME_HEAP_H

namespace Kel {

class FrameHeap
{
public:
    // Applies the settings once per process; later calls do nothing.
    // Answers whether they are in force.
    static bool KeepFreedMemory();
};

} // namespace Kel

#endif
