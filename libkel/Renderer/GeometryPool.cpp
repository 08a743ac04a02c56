/*
 * Hands out pooled triangle-strip geometries. GetOrCreate rounds the vertex count up to a power of
 * two no smaller than the pool minimum and finds that size class's bucket in the generation being
 * filled, adding buckets as needed. The bucket then reuses its next unused geometry or creates
 * one. Swap exchanges the two generations and rewinds every bucket of the one to be filled next.
 */
#include "Renderer/GeometryPool.h"

#include "Renderer/Geometry.h"

namespace Kel {

namespace {

uint32_t Log2(uint32_t n)
{
    uint32_t result = 0;
    while (n > 1)
    {
        n >>= 1;
        ++result;
    }
    return result;
}

// The smallest power of two >= n (0 for 0); saturates at 2^31.
uint32_t NextPowerOf2(uint32_t n)
{
    if (n > 0x80000000u)
    {
        return 0x80000000u;
    }
    // Exact powers stay the same: 64 becomes 63, the shifts fill every bit below its top one, and
    // adding one gives 64 again; 100 gives 127, then 128.
    uint32_t v = n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

} // anonymous namespace

GeometryPool::Bucket::Bucket(Kel_Allocator* allocator, uint32_t size)
    : fAllocator(allocator), fGeometries(allocator), fSize(size), fUsed(0)
{
}

GeometryPool::Bucket::~Bucket() {}

Geometry* GeometryPool::Bucket::GetOrCreate()
{
    if (fUsed == (uint32_t)fGeometries.Length())
    {
        Geometry* geometry = new Geometry(fAllocator, Geometry::kTriangleStrip, fSize, 0, false);
        if (geometry->GetVerticesAllocated() < fSize || !fGeometries.Append(geometry))
        {
            delete geometry;
            return nullptr;
        }
    }
    // Cleared because a reused geometry still holds its earlier vertices.
    Geometry* result = fGeometries[(int32_t)fUsed++];
    result->SetVerticesUsed(0);
    return result;
}

GeometryPool::GeometryPool(Kel_Allocator* allocator, uint32_t minimumSize)
    : fAllocator(allocator),
      fGenerationA(new PtrArray<Bucket>(allocator)),
      fGenerationB(new PtrArray<Bucket>(allocator)),
      fMinimumSize(NextPowerOf2(minimumSize > 0 ? minimumSize : 1)),
      fMinimumLog2(0)
{
    // Computed once; a minimum that is not a power of two would leave the
    // classes misaligned, so it is rounded up first.
    fMinimumLog2 = Log2(fMinimumSize);
}

GeometryPool::~GeometryPool()
{
    delete fGenerationA;
    delete fGenerationB;
}

Geometry* GeometryPool::GetOrCreate(uint32_t vertexCount)
{
    if (vertexCount > 0x80000000u)
    {
        return nullptr; // no size class holds it
    }
    uint32_t size = NextPowerOf2(vertexCount);
    if (size < fMinimumSize)
    {
        size = fMinimumSize;
    }
    // With minimum 128 (log2 7), 300 vertices round to 512, whose log2 is 9, so the size class is
    // 2.
    int32_t sizeClass = (int32_t)(Log2(size) - fMinimumLog2);

    PtrArray<Bucket>& buckets = *fGenerationB;
    // Each bucket added is twice the last, so bucket i holds minimum times 2^i vertices.
    while (buckets.Length() <= sizeClass)
    {
        uint32_t bucketSize =
            0 == buckets.Length() ? fMinimumSize : buckets[buckets.Length() - 1]->GetSize() * 2;
        Bucket* bucket = new Bucket(fAllocator, bucketSize);
        if (!buckets.Append(bucket))
        {
            delete bucket;
            return nullptr;
        }
    }
    return buckets[sizeClass]->GetOrCreate();
}

void GeometryPool::Swap()
{
    PtrArray<Bucket>* previous = fGenerationA;
    fGenerationA = fGenerationB;
    fGenerationB = previous;

    // Rewinding instead of freeing lets these geometries be handed out again.
    for (int32_t i = 0; i < fGenerationB->Length(); i++)
    {
        (*fGenerationB)[i]->Reset();
    }
}

} // namespace Kel
