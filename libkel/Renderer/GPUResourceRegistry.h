// The renderer's registry of live GPU objects. The command stream carries
// raw pointers to GPU halves (and to pooled instance data); a GPU half that
// died before the frame that names it executes would be followed blindly by
// the replay. Debug builds check every pointer of a stream against this
// registry before replay (RecordingCommandBuffer::ValidateStream).
//
// A GPU half is registered when the renderer makes it and leaves when it is
// destroyed: at the swap after its CPU half died, or at once when its CPU
// half releases it (context loss, teardown). Changes happen only when
// resources are made or destroyed, never per draw.
#ifndef KEL_RENDERER_GPURESOURCEREGISTRY_H
#define KEL_RENDERER_GPURESOURCEREGISTRY_H

#include "Core/Array.h"

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class GPUResource;

class GPUResourceRegistry
{
public:
    explicit GPUResourceRegistry(Kel_Allocator* allocator);
    ~GPUResourceRegistry();

    GPUResourceRegistry(const GPUResourceRegistry&) = delete;
    GPUResourceRegistry& operator=(const GPUResourceRegistry&) = delete;

public:
    void Add(const GPUResource* resource);
    void Remove(const GPUResource* resource);
    bool Contains(const void* resource) const;

    // Memory that stream pointers may point into (pooled instance data).
    void AddDataRange(const void* begin, uint32_t bytes);
    bool ContainsData(const void* pointer) const;

    void Clear();

    uint32_t GetCount() const { return fCount; }

private:
    struct Range
    {
        const uint8_t* begin;
        uint32_t bytes;
    };

    uint32_t Home(const void* resource) const;
    bool Rehash(uint32_t capacity);
    void RemoveAt(uint32_t index);

private:
    const void** fTable; // open addressing, linear probing; null: empty
    uint32_t fCapacity; // a power of two, or 0
    uint32_t fCount;
    Array<Range> fRanges;
};

} // namespace Kel

#endif // KEL_RENDERER_GPURESOURCEREGISTRY_H
