// The process-wide allocator handle and the engine log switch.
//
// Every engine object is constructed with a Kel_Allocator*, keeps it and
// hands it on to the objects it creates. The handle names the heap an object
// belongs to; the memory itself still comes from the system heap, so nothing
// is ever allocated through it. One handle exists per process at a time,
// counted by its users (the platform object and the platform service
// registries), and it lives from the first create to the last release.
#ifndef KEL_CORE_ALLOCATOR_H
#define KEL_CORE_ALLOCATOR_H

#include <cstdint>

struct Kel_Allocator
{
    void* reserved; // always null; the handle's identity is all that matters
};

// The process-wide handle; makes it when nobody holds it. Every call takes
// one use.
Kel_Allocator* Kel_AllocatorCreate();

// Gives back one use. The last use frees the process-wide handle. A release
// with no use outstanding is ignored, so an extra release never frees a
// handle that someone else still holds.
void Kel_AllocatorRelease(Kel_Allocator* allocator);

// Address of the process-wide use count (how many users hold the handle).
const std::int32_t* Kel_AllocatorGetUseCount();

// Process-wide switch of the engine log; clear (logging on) at start-up.
// While set, Kel_Log and friends write nothing. Safe from any thread.
void Kel_LogEnable();
void Kel_LogDisable();
bool Kel_LogIsEnabled();

#endif
