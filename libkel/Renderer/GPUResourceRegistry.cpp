/*
 * Keeps the set of live GPU-half pointers in an open-addressed table with linear probing, held at
 * most half full, and keeps the data ranges in a flat list. Add grows the table and then probes,
 * Remove closes the gap by backward shifting, and Contains walks from the home slot to the first
 * empty one. Clear empties both but keeps the table's memory.
 */
#include "Renderer/GPUResourceRegistry.h"

#include "Core/Log.h"

#include <cstdlib>

namespace Kel {

GPUResourceRegistry::GPUResourceRegistry(Kel_Allocator* allocator)
    : fTable(nullptr), fCapacity(0), fCount(0), fRanges(allocator)
{
}

GPUResourceRegistry::~GPUResourceRegistry()
{
    free(fTable);
}

// Mixes the high pointer bits into the low ones before masking, so aligned pointers spread over
// the slots; the capacity must be a nonzero power of two.
uint32_t GPUResourceRegistry::Home(const void* resource) const
{
    uint64_t key = (uint64_t)(uintptr_t)resource;
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return (uint32_t)key & (fCapacity - 1);
}

// A refused calloc returns false with the old table still in place; the old entries are distinct,
// so they are reinserted without a duplicate check.
bool GPUResourceRegistry::Rehash(uint32_t capacity)
{
    const void** table = (const void**)calloc(capacity, sizeof(const void*));
    if (!table)
    {
        return false;
    }
    const void** old = fTable;
    uint32_t oldCapacity = fCapacity;
    fTable = table;
    fCapacity = capacity;
    for (uint32_t i = 0; i < oldCapacity; i++)
    {
        if (old[i])
        {
            uint32_t index = Home(old[i]);
            while (fTable[index])
            {
                index = (index + 1) & (fCapacity - 1);
            }
            fTable[index] = old[i];
        }
    }
    free(old);
    return true;
}

void GPUResourceRegistry::Add(const GPUResource* resource)
{
    if (!resource)
    {
        return;
    }
    // At capacity 64 with 32 entries, 2 × 33 > 64 doubles the table to 128, keeping the empty
    // slots that end every probe loop.
    if (2 * (fCount + 1) > fCapacity && !Rehash(fCapacity > 0 ? 2 * fCapacity : 64))
    {
        Kel_Log("ERROR: GPU resource registry could not grow; stream checks are incomplete\n");
        return;
    }
    uint32_t index = Home(resource);
    while (fTable[index])
    {
        if (fTable[index] == resource)
        {
            return;
        }
        index = (index + 1) & (fCapacity - 1);
    }
    fTable[index] = resource;
    ++fCount;
}

void GPUResourceRegistry::RemoveAt(uint32_t index)
{
    // Backward-shift deletion keeps every probe chain unbroken without
    // tombstones.
    uint32_t mask = fCapacity - 1;
    uint32_t hole = index;
    uint32_t next = (hole + 1) & mask;
    while (const void* resource = fTable[next])
    {
        uint32_t home = Home(resource);
        // The entry moves only if its home lies outside the cyclic range (hole, next]. With
        // capacity 8, hole 6 and next 1, an entry homed at 7 stays and one homed at 5 moves.
        bool movable = (next > hole) ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable)
        {
            fTable[hole] = fTable[next];
            hole = next;
        }
        next = (next + 1) & mask;
    }
    fTable[hole] = nullptr;
    --fCount;
}

void GPUResourceRegistry::Remove(const GPUResource* resource)
{
    if (!resource || 0 == fCount)
    {
        return;
    }
    for (uint32_t index = Home(resource); fTable[index];
         index = (index + 1) & (fCapacity - 1))
    {
        if (fTable[index] == resource)
        {
            RemoveAt(index);
            return;
        }
    }
}

bool GPUResourceRegistry::Contains(const void* resource) const
{
    if (!resource || 0 == fCount)
    {
        return false;
    }
    for (uint32_t index = Home(resource); fTable[index];
         index = (index + 1) & (fCapacity - 1))
    {
        if (fTable[index] == resource)
        {
            return true;
        }
    }
    return false;
}

// There is one range per begin pointer: a repeat only replaces its size.
void GPUResourceRegistry::AddDataRange(const void* begin, uint32_t bytes)
{
    for (int32_t i = 0; i < fRanges.Length(); i++)
    {
        if (fRanges[i].begin == begin)
        {
            fRanges[i].bytes = bytes;
            return;
        }
    }
    Range range = {(const uint8_t*)begin, bytes};
    fRanges.Append(range);
}

bool GPUResourceRegistry::ContainsData(const void* pointer) const
{
    const uint8_t* p = (const uint8_t*)pointer;
    for (int32_t i = 0; i < fRanges.Length(); i++)
    {
        const Range& range = fRanges[i];
        if (p >= range.begin && p < range.begin + range.bytes)
        {
            return true;
        }
    }
    return false;
}

void GPUResourceRegistry::Clear()
{
    for (uint32_t i = 0; i < fCapacity; i++)
    {
        fTable[i] = nullptr;
    }
    fCount = 0;
    fRanges.Empty();
}

} // namespace Kel
