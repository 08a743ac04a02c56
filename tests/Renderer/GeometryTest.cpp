/*
 * Unit tests for geometry storage, hit testing, vertex colour conversion, extension blocks, the
 * default geometry writer and the geometry pool. The Make helper builds a heap Geometry with
 * exactly the given vertices and indices and marks them all as used, and the hit tests go through
 * it. The other tests construct Geometry on the stack, call one method at a time and check counts,
 * pointers and bytes. The pool test relies on Swap alternating between two generations of buckets,
 * so a geometry handed out in one frame comes back only two swaps later.
 */
#include "Renderer/Geometry.h"
#include "Renderer/GeometryPool.h"
#include "Renderer/GeometryWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace Kel;

namespace {

typedef Geometry::Vertex Vertex;

// Zero comes first so colour, z and texture fields are all zero rather than indeterminate; the
// writer test compares whole records with memcmp.
Vertex At(float x, float y)
{
    Vertex v;
    v.Zero();
    v.SetPos(x, y);
    return v;
}

// The caller owns the result and must delete it. Each memcpy is skipped for an empty vector, since
// a zero-capacity geometry has no data pointer. The used counts are set after copying because
// HitTest and the other readers go only as far as the used counts.
Geometry* Make(Geometry::Mode mode, const std::vector<Vertex>& vertices,
               const std::vector<Geometry::Index>& indices = {})
{
    Geometry* g =
        new Geometry(nullptr, mode, (uint32_t)vertices.size(), (uint32_t)indices.size(), false);
    if (!vertices.empty())
    {
        memcpy(g->GetVertexData(), vertices.data(), vertices.size() * sizeof(Vertex));
    }
    if (!indices.empty())
    {
        memcpy(g->GetIndexData(), indices.data(), indices.size() * sizeof(Geometry::Index));
    }
    g->SetVerticesUsed((uint32_t)vertices.size());
    g->SetIndicesUsed((uint32_t)indices.size());
    return g;
}

// Point (0.9, 0.1) lies below the diagonal, inside a-b-c only. In the incomplete-triple case the
// list is a, c, d, a, b, so only a-c-d is whole and the point misses. In the degenerate cases all
// three vertices are collinear: a zero-area triangle hits nothing, not even points on its own
// line.
TEST(Geometry, HitTestByPrimitiveMode)
{
    // A unit square as two triangles sharing the diagonal (0,0)-(1,1).
    const Vertex a = At(0, 0), b = At(1, 0), c = At(1, 1), d = At(0, 1);
    // Every case gives the vertices, the indices if any, the query point and whether it should
    // hit.
    struct Case
    {
        const char* what;
        Geometry::Mode mode;
        std::vector<Vertex> vertices;
        std::vector<Geometry::Index> indices;
        float x, y;
        bool hit;
    } cases[] = {
        {"triangles, inside", Geometry::kTriangles, {a, b, c, a, c, d}, {}, 0.25f, 0.75f, true},
        {"triangles, on the shared edge",
         Geometry::kTriangles,
         {a, b, c, a, c, d},
         {},
         0.5f,
         0.5f,
         true},
        {"triangles, on an outer edge", Geometry::kTriangles, {a, b, c}, {}, 0.5f, 0.f, true},
        {"triangles, outside", Geometry::kTriangles, {a, b, c, a, c, d}, {}, 1.5f, 0.5f, false},
        {"triangles, incomplete triple ignored",
         Geometry::kTriangles,
         {a, c, d, a, b},
         {},
         0.9f,
         0.1f,
         false},
        {"two-vertex triangle list", Geometry::kTriangles, {a, c}, {}, 0.5f, 0.5f, false},
        {"strip", Geometry::kTriangleStrip, {a, b, d, c}, {}, 0.9f, 0.9f, true},
        {"two-vertex strip", Geometry::kTriangleStrip, {a, c}, {}, 0.5f, 0.5f, false},
        {"line modes test as strips", Geometry::kLines, {a, b, d, c}, {}, 0.1f, 0.1f, true},
        {"fan", Geometry::kTriangleFan, {a, b, c, d}, {}, 0.1f, 0.9f, true},
        {"two-vertex fan", Geometry::kTriangleFan, {a, c}, {}, 0.f, 0.f, false},
        {"degenerate triangle", Geometry::kTriangles, {a, c, At(2, 2)}, {}, 0.5f, 0.5f, false},
        {"degenerate vertical triangle",
         Geometry::kTriangles,
         {a, d, At(0, 2)},
         {},
         0.f,
         0.5f,
         false},
        {"indexed", Geometry::kIndexedTriangles, {a, b, c, d}, {0, 2, 3}, 0.1f, 0.9f, true},
        {"indexed, index past the used vertices",
         Geometry::kIndexedTriangles,
         {a, b, c, d},
         {0, 2, 40000, 0, 1, 2},
         0.1f,
         0.9f,
         false},
        {"indexed without indices", Geometry::kIndexedTriangles, {a, b, c}, {}, 0.9f, 0.1f, false},
    };
    // Each geometry is deleted right after its one HitTest.
    for (const Case& k : cases)
    {
        Geometry* g = Make(k.mode, k.vertices, k.indices);
        EXPECT_EQ(k.hit, g->HitTest(k.x, k.y)) << k.what;
        delete g;
    }
}

// Capacity starts at zero with a null pointer, so the first Append allocates 4 and each later
// Append that overflows doubles it: the 5th vertex grows it to 8 and the 9th to 16.
TEST(Geometry, AppendGrowsFromZeroCapacityAndDoubles)
{
    Geometry g(nullptr, Geometry::kTriangles, 0, 0, false);
    EXPECT_EQ(nullptr, g.GetVertexData());

    for (int i = 0; i < 9; i++)
    {
        ASSERT_TRUE(g.Append(At((float)i, 0)));
    }
    EXPECT_EQ(9u, g.GetVerticesUsed());
    EXPECT_EQ(16u, g.GetVerticesAllocated()); // 4, 8, 16
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ((float)i, g.GetVertexData()[i].x);
    }

    // Once warm, refilling moves nothing.
    const Vertex* storage = g.GetVertexData();
    // Dropping the used count keeps the allocation. Sixteen appends exactly fill the 16 slots, so
    // the data pointer must not move.
    g.SetVerticesUsed(0);
    for (int i = 0; i < 16; i++)
    {
        g.Append(At(0, (float)i));
    }
    EXPECT_EQ(storage, g.GetVertexData());
}

// The vertices hold x = 0..7 and the indices hold 5, 4, 3, 2, 1, 0. After shrinking to 3 vertices
// and 4 indices, vertex 2 still has x = 2 and index 3 is still 5 - 3 = 2.
TEST(Geometry, ResizeClampsUsedCountsAndKeepsOnlyWhatFits)
{
    Geometry g(nullptr, Geometry::kIndexedTriangles, 8, 6, false);
    for (int i = 0; i < 8; i++)
    {
        g.GetVertexData()[i] = At((float)i, 0);
    }
    for (int i = 0; i < 6; i++)
    {
        g.GetIndexData()[i] = (Geometry::Index)(5 - i);
    }
    g.SetVerticesUsed(8);
    g.SetIndicesUsed(6);

    ASSERT_TRUE(g.Resize(3, 4, true));
    EXPECT_EQ(3u, g.GetVerticesUsed());
    EXPECT_EQ(4u, g.GetIndicesUsed());
    EXPECT_EQ(2.f, g.GetVertexData()[2].x);
    EXPECT_EQ(2, g.GetIndexData()[3]);

    // This two-argument overload sets only the vertex allocation. The used count stays at 3, below
    // the new 5, and the indices go entirely, so their data pointer becomes null.
    ASSERT_TRUE(g.Resize(5, false));
    EXPECT_EQ(5u, g.GetVerticesAllocated());
    EXPECT_EQ(3u, g.GetVerticesUsed());
    EXPECT_EQ(0u, g.GetIndicesAllocated());
    EXPECT_EQ(0u, g.GetIndicesUsed());
    EXPECT_EQ(nullptr, g.GetIndexData());
}

// SetVertexColor fails while no colour array is attached. The first attach pads the array to the
// vertex count with white. A later attach only relinks to the new array, and the new array is
// padded only when the geometry is resized.
TEST(Geometry, PerVertexColorsGrowWhiteAndOnlyOnFirstAttach)
{
    Geometry g(nullptr, Geometry::kTriangles, 4, 0, false);
    Array<Color> first(nullptr), second(nullptr);
    first.Append(0x11223344);
    second.Append(0x55667788);

    EXPECT_FALSE(g.SetVertexColor(0, 1));
    EXPECT_EQ(nullptr, g.GetPerVertexColorData());

    g.AttachPerVertexColors(&first, 3);
    ASSERT_EQ(3, first.Length());
    EXPECT_EQ(0x11223344u, first[0]);
    EXPECT_EQ(ColorWhite(), first[2]);

    g.AttachPerVertexColors(&second, 3); // switches the link only
    EXPECT_EQ(1, second.Length());
    EXPECT_EQ(second.ReadAccess(), g.GetPerVertexColorData());

    ASSERT_TRUE(g.Resize(6, true));
    ASSERT_EQ(6, second.Length());
    EXPECT_EQ(0x55667788u, second[0]);
    EXPECT_EQ(ColorWhite(), second[5]);

    // Per the checks, the call returns true only when it changes a colour; writing the same value
    // again, or index 6 of 6 vertices, returns false.
    EXPECT_TRUE(g.SetVertexColor(5, 0x01020304));
    EXPECT_FALSE(g.SetVertexColor(5, 0x01020304));
    EXPECT_FALSE(g.SetVertexColor(6, 0x01020304));
}

// Per these cases, conversion truncates rather than rounds: 0.5 * 255 = 127.5 becomes 127 and
// 0.999 becomes 254. Out-of-range values clamp to 0 or 255, and NaN gives 0.
TEST(Geometry, ColorConversionClampsInsteadOfWrapping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float in;
        uint8_t out;
    } cases[] = {
        {1.f, 255},    {0.5f, 127}, {0.f, 0},   {0.999f, 254}, {1.5f, 255}, {2.f, 255},
        {1000.f, 255}, {-0.5f, 0},  {-1e9f, 0}, {inf, 255},    {-inf, 0},   {nan, 0},
    };
    Vertex v[2];
    for (const Case& c : cases)
    {
        Vertex::SetColor(2, v, c.in, 0.f, 1.f, c.in);
        EXPECT_EQ(c.out, v[0].rs) << c.in;
        EXPECT_EQ(c.out, v[1].as) << c.in;
        EXPECT_EQ(0, v[1].gs);
        EXPECT_EQ(255, v[1].bs);
    }

    Vertex w = At(1, 2);
    w.z = 7.f;
    const uint8_t color[4] = {1, 2, 3, 4};
    // Set leaves z as it was. The colour bytes go into the colour channels in order, so alpha gets
    // 4.
    w.Set(5, 6, 0.25f, 0.75f, color, nullptr);
    EXPECT_EQ(7.f, w.z);
    EXPECT_EQ(4, w.as);
    EXPECT_EQ(0.f, w.ux);
    // A vertex slot is 44 bytes, so the slot count is rounded up: 45 bytes need 2 slots, 44 need 1
    // and 0 need none.
    EXPECT_EQ(2u, Vertex::SizeInVertices(45));
    EXPECT_EQ(1u, Vertex::SizeInVertices(44));
    EXPECT_EQ(0u, Vertex::SizeInVertices(0));
}

// Builds a format list with a single attribute "a" of the given component count. The caller wraps
// the list in a SharedPtr, which then owns it.
FormatExtensionList* VertexRateList(uint8_t components, uint32_t instances = 0)
{
    ZolvinVertexExtensionAttributeData attribute = {"a", 1, 0, components, 0, instances};
    ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), 0, 1, &attribute};
    return FormatExtensionList::Build(nullptr, &description);
}

// The copy gets its own vertex, index and instance arrays and its own extension block, but shares
// the extension list pointer and has no per-vertex colours. Changing the original afterwards
// leaves the copy's x of 1, index of 9 and instance byte of 42 unchanged.
TEST(Geometry, CopyHasItsOwnArraysAndBlockButNoColors)
{
    Geometry g(nullptr, Geometry::kTriangles, 4, 3, true);
    g.Append(At(1, 1));
    g.GetIndexData()[0] = 9;
    g.SetIndicesUsed(1);
    Array<Color> colors(nullptr);
    g.AttachPerVertexColors(&colors, 4);
    Geometry::ExtensionBlock* block = g.EnsureExtension();
    EXPECT_EQ(block, g.EnsureExtension());
    block->SetExtensionList(SharedPtr<FormatExtensionList>(VertexRateList(4, 2)));
    block->SetInstanceCount(3);
    block->GetInstanceData(0)->Append(42);
    block->UpdateData(true, 2);

    Geometry copy(g);
    EXPECT_EQ(nullptr, copy.GetPerVertexColorData());
    EXPECT_EQ(1u, copy.GetVerticesUsed());
    EXPECT_TRUE(copy.GetStoredOnGPU());
    ASSERT_NE(nullptr, copy.GetExtensionBlock());
    EXPECT_NE(block, copy.GetExtensionBlock());
    EXPECT_EQ(g.GetExtensionList(), copy.GetExtensionList());
    EXPECT_EQ(3u, copy.GetExtensionBlock()->GetInstanceCount());
    ASSERT_NE(nullptr, copy.GetExtensionBlock()->GetInstanceData(0));
    EXPECT_NE(block->GetInstanceData(0), copy.GetExtensionBlock()->GetInstanceData(0));
    EXPECT_EQ(42, (*copy.GetExtensionBlock()->GetInstanceData(0))[0]);

    g.GetVertexData()[0].x = 5.f;
    g.GetIndexData()[0] = 1;
    (*block->GetInstanceData(0))[0] = 0;
    EXPECT_EQ(1.f, copy.GetVertexData()[0].x);
    EXPECT_EQ(9, copy.GetIndexData()[0]);
    EXPECT_EQ(42, (*copy.GetExtensionBlock()->GetInstanceData(0))[0]);
    EXPECT_TRUE(Geometry::UsesInstancing(copy.GetExtensionBlock(), copy.GetExtensionList()));
    // Without an extension block, instancing is reported as unused even though the list itself has
    // per-instance data.
    EXPECT_FALSE(Geometry::UsesInstancing(nullptr, copy.GetExtensionList()));
}

TEST(Geometry, ExtendedDataGrowsWithTheFormatAndNeverShrinks)
{
    Geometry g(nullptr, Geometry::kTriangles, 4, 0, false);
    int32_t length = -1;
    EXPECT_EQ(nullptr, g.GetWritableExtendedVertexData(&length));
    EXPECT_EQ(-1, length);
    EXPECT_EQ(nullptr, g.GetExtensionList());

    // Twelve floats: 48 bytes, two slots per vertex.
    ZolvinVertexExtensionAttributeData attributes[3] = {
        {"p", 1, 0, 4, 0, 0}, {"q", 1, 0, 4, 0, 0}, {"r", 1, 0, 4, 0, 0}};
    ZolvinVertexExtension description = {sizeof(ZolvinVertexExtension), 0, 3, attributes};
    Geometry::ExtensionBlock* block = g.EnsureExtension();
    block->SetExtensionList(
        SharedPtr<FormatExtensionList>(FormatExtensionList::Build(nullptr, &description)));
    EXPECT_FALSE(block->HasInstanceData());

    // Per the checks, two slots per vertex gives 0 slots for 0 vertices and 10 for 5. With the GPU
    // flag each vertex also takes one slot of its own, giving 5 * 3 = 15. Asking for less later (2
    // vertices, 4 slots) keeps the length at 15.
    block->UpdateData(false, 0);
    EXPECT_EQ(0, block->GetVertexData().Length());
    block->UpdateData(false, 5);
    EXPECT_EQ(10, block->GetVertexData().Length());
    block->UpdateData(true, 5); // with a copy of each vertex
    EXPECT_EQ(15, block->GetVertexData().Length());
    block->UpdateData(false, 2);
    EXPECT_EQ(15, block->GetVertexData().Length());
    EXPECT_NE(nullptr, g.GetWritableExtendedVertexData(&length));
    EXPECT_EQ(15, length);
    // The last slot reads zero, so grown slots are zero-filled.
    EXPECT_EQ(0.f, g.GetExtendedVertexData()[14].uw);
}

// With this layout, copying 2 records from index 0 moves exactly 2 * 44 bytes; the byte at offset
// 88 keeps its 0xAB fill, so nothing past the records is written.
TEST(GeometryWriter, DefaultWriterCopiesWholeRecords)
{
    const GeometryWriter& writer = GeometryWriter::CopyGeometryWriter();
    EXPECT_EQ(&writer, &GeometryWriter::CopyGeometryWriter());
    EXPECT_EQ(0x7fff, writer.mask);
    EXPECT_EQ(nullptr, writer.context);

    Vertex source[3] = {At(1, 2), At(3, 4), At(5, 6)};
    Vertex destination[3];
    memset(destination, 0xAB, sizeof(destination));
    GeometryWriter::Layout vertices = {14, 44, 44, 1};
    writer.writer(destination, source, &vertices, 0, 2);
    EXPECT_EQ(0, memcmp(destination, source, 2 * sizeof(Vertex)));
    EXPECT_EQ(0xAB, ((uint8_t*)destination)[2 * sizeof(Vertex)]);

    // A custom format's extension slots of one vertex arrive as a single
    // record two slots long: both slots must be copied.
    memset(destination, 0xAB, sizeof(destination));
    GeometryWriter::Layout extension = {14, 88, 88, 1};
    writer.writer(destination, source, &extension, 0, 1);
    EXPECT_EQ(0, memcmp(destination, source, 2 * sizeof(Vertex)));
    EXPECT_EQ(0xAB, ((uint8_t*)destination)[2 * sizeof(Vertex)]);
}

// Bucket sizes are powers of two starting at 1024: a request of 1 or 0 gets 1024, 1025 gets 2048
// and 4096 gets exactly 4096. A request of 0x80000001 gets null.
TEST(GeometryPool, PowerOfTwoBucketsInTwoGenerations)
{
    GeometryPool pool(nullptr, 1024);

    Geometry* small = pool.GetOrCreate(1);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(1024u, small->GetVerticesAllocated());
    EXPECT_EQ(1, pool.GetCurrentBuckets().Length());
    EXPECT_EQ(Geometry::kTriangleStrip, small->GetPrimitiveType());
    EXPECT_FALSE(small->GetStoredOnGPU());
    EXPECT_EQ(0u, small->GetIndicesAllocated());

    Geometry* large = pool.GetOrCreate(1025);
    EXPECT_EQ(2048u, large->GetVerticesAllocated());
    EXPECT_EQ(2, pool.GetCurrentBuckets().Length());
    EXPECT_EQ(1024u, pool.GetCurrentBuckets()[0]->GetSize());
    EXPECT_EQ(2048u, pool.GetCurrentBuckets()[1]->GetSize());

    EXPECT_EQ(4096u, pool.GetOrCreate(4096)->GetVerticesAllocated());
    EXPECT_EQ(3, pool.GetCurrentBuckets().Length()); // 1024, 2048, 4096
    EXPECT_EQ(1024u, pool.GetOrCreate(0)->GetVerticesAllocated());
    EXPECT_EQ(nullptr, pool.GetOrCreate(0x80000001u));

    // A second request in the same frame gets another geometry.
    small->SetVerticesUsed(10);
    // Geometry is not reused within a frame, so bucket 1024 now holds three: small, the one for 0,
    // and this one.
    Geometry* other = pool.GetOrCreate(1000);
    EXPECT_NE(small, other);
    EXPECT_EQ(3, pool.GetCurrentBuckets()[0]->GetCount());

    // The next frame fills the other generation...
    pool.Swap();
    Geometry* next = pool.GetOrCreate(1);
    EXPECT_NE(small, next);
    EXPECT_NE(other, next);

    // ...and the frame after reuses the first frame's geometries, emptied.
    pool.Swap();
    // After two swaps this generation is current again: small comes back with its used count reset
    // from 10 to 0, and bucket 1024 still counts three.
    Geometry* again = pool.GetOrCreate(1);
    EXPECT_EQ(small, again);
    EXPECT_EQ(0u, again->GetVerticesUsed());
    EXPECT_EQ(3, pool.GetCurrentBuckets()[0]->GetCount());
}

} // namespace
