#ifndef KEL_RENDERER_GEOMETRYPOOL_H
#define KEL_RENDERER_GEOMETRYPOOL_H

// Reusable geometry in power-of-two size classes, in two generations: the
// renderer batches into the current one while the command buffer executed
// after the last swap still reads the other. A geometry handed out in one
// frame is not handed out again until the frame after next. Buckets only
// grow, so once warm a frame allocates nothing.

#include "Core/PtrArray.h"

#include <cstdint>

struct Kel_Allocator;

namespace Kel {

class Geometry;

class GeometryPool
{
public:
    class Bucket
    {
    public:
        Bucket(Kel_Allocator* allocator, uint32_t size);
        ~Bucket();

        Bucket(const Bucket&) = delete;
        Bucket& operator=(const Bucket&) = delete;

        Geometry* GetOrCreate();
        void Reset() { fUsed = 0; }

        uint32_t GetSize() const { return fSize; }
        uint32_t GetUsed() const { return fUsed; }
        int32_t GetCount() const { return fGeometries.Length(); }

    private:
        Kel_Allocator* fAllocator;
        PtrArray<Geometry> fGeometries;
        uint32_t fSize;
        uint32_t fUsed;
    };

public:
    GeometryPool(Kel_Allocator* allocator, uint32_t minimumSize);
    ~GeometryPool();

    GeometryPool(const GeometryPool&) = delete;
    GeometryPool& operator=(const GeometryPool&) = delete;

public:
    // A geometry of the current generation with room for at least
    // vertexCount vertices and none used; null only when the heap refuses.
    Geometry* GetOrCreate(uint32_t vertexCount);
    void Swap();

    uint32_t GetMinimumSize() const { return fMinimumSize; }
    const PtrArray<Bucket>& GetCurrentBuckets() const { return *fGenerationB; }

private:
    Kel_Allocator* fAllocator;
    PtrArray<Bucket>* fGenerationA; // read by the last swapped frame
    PtrArray<Bucket>* fGenerationB; // being filled
    uint32_t fMinimumSize;
    uint32_t fMinimumLog2;
};

} // namespace Kel

#endif // KEL_RENDERER_GEOMETRYPOOL_H
