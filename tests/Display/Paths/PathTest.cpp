// Display paths: which regeneration a paint change asks for, who owns the
// fill, stroke widths kept whole, moving written geometry, vertex counts,
// z values through the polygon index map, and the bounds of every kind of
// path with and without a stroke.
#include "ShapeTestSupport.h"

#include "Core/Allocator.h"
#include "Display/Paths/OpenPath.h"
#include "Display/Paths/RectPath.h"
#include "Display/Paths/ShapePath.h"
#include "Display/Paths/TesselatorCircle.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Display/Paths/TesselatorRect.h"
#include "Display/Paths/VertexCache.h"
#include "Display/Paths/MeshTesselator.h"
#include "Core/Matrix.h"
#include "Renderer/Geometry.h"
#include "Renderer/RenderData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace Kel;
using namespace KelTest;

namespace
{

// Creates one allocator per test. Paths made in a test body are unique_ptrs local to that body, so
// they are destroyed before the destructor releases the allocator.
struct PathTest : public ::testing::Test
{
    PathTest() : allocator(Kel_AllocatorCreate()) {}
    ~PathTest() override { Kel_AllocatorRelease(allocator); }

    // One prepare of the path's geometry at the identity.
    void Update(ShapePath& path)
    {
        // Stroke data is attached only for this one Update and detached right after it, so the
        // path is not left pointing at the fixture's member.
        path.SetStrokeData(&strokeData);
        path.Update(fillData, Matrix());
        path.SetStrokeData(nullptr);
    }

    Kel_Allocator* allocator;
    // Update places the fill geometry here; strokeData receives the stroke while it is attached.
    RenderData fillData;
    RenderData strokeData;
};

TEST_F(PathTest, FirstFillTesselatesAndReplacingItDoesNot)
{
    std::unique_ptr<ShapePath> path(ShapePath::NewCircle(allocator, 10));
    path->SetFill(new KindPaint(Paint::kBitmap));
    // The first fill on a fresh path asks for both a tesselation and texture coordinates. Update
    // then clears every bit and hands the fill geometry to fillData.
    EXPECT_EQ(ClosedPath::kFillTesselate | ClosedPath::kFillTexture, path->GetDirtyBits());
    Update(*path);
    EXPECT_EQ(0, path->GetDirtyBits());
    EXPECT_EQ(path->GetFillGeometry(), fillData.fGeometry);

    path->SetFill(new KindPaint(Paint::kBitmap));
    // Only the tesselate bit is checked: replacing the fill with another paint of the same kind
    // does not ask for a new tesselation.
    EXPECT_FALSE(path->IsDirty(ClosedPath::kFillTesselate));
}

TEST_F(PathTest, OwnershipBitsDecideWhoDeletesTheFill)
{
    // Each KindPaint built with &deaths adds one to it when destroyed, so the counts show which
    // paints the path deleted.
    int deaths = 0;
    {
        // A snapshot's path refuses later fills.
        std::unique_ptr<ShapePath> path(RectPath::NewRect(allocator, 10, 10));
        Paint* own = new KindPaint(Paint::kColor, ColorWhite(), &deaths);
        path->SetFill(own);
        // After kRefusesFills, SetFill deletes the paint it is given at once (deaths 1) and keeps
        // the first fill. Leaving the scope deletes that fill too, giving 2.
        path->SetOwnership(ClosedPath::kRefusesFills, true);
        path->SetFill(new KindPaint(Paint::kColor, ColorWhite(), &deaths));
        EXPECT_EQ(1, deaths);
        EXPECT_EQ(own, path->GetFill());
    }
    EXPECT_EQ(2, deaths);

    deaths = 0;
    KindPaint sheet(Paint::kImageSheet, ColorWhite(), &deaths);
    {
        // A sprite's path never deletes its sheet's fill.
        std::unique_ptr<ShapePath> path(RectPath::NewRect(allocator, 10, 10));
        // With kFillNotOwned, the sheet must never be deleted: it lives on the stack, and it is
        // set twice here with the same pointer.
        path->SetOwnership(ClosedPath::kFillNotOwned, true);
        path->SetFill(&sheet);
        path->SetFill(&sheet);
    }
    EXPECT_EQ(0, deaths);
}

TEST_F(PathTest, StrokeWidthIsKeptWhole)
{
    // 200 + 56 is a stroke of 256, not of nothing.
    std::unique_ptr<ShapePath> path(ShapePath::NewCircle(allocator, 10));
    path->SetFill(new Paint);
    path->SetStroke(new Paint);
    path->SetInnerStrokeWidth(200);
    path->SetOuterStrokeWidth(56);
    // The widths add to 256 and the stroke is visible. The bounds reach the radius 10 plus the
    // outer 56, which is 66; the inner 200 adds nothing outward.
    EXPECT_EQ(256, path->GetStrokeWidth());
    EXPECT_TRUE(path->IsStrokeVisible());
    Update(*path);
    EXPECT_GT(path->GetStrokeGeometry()->GetVerticesUsed(), 0u);
    Rect bounds;
    path->GetSelfBounds(bounds);
    EXPECT_EQ(Rect(-66, -66, 66, 66), bounds);

    // A negative outer width and a NaN inner width both count as 0, so the total is 0 and the
    // stroke is not visible.
    path->SetOuterStrokeWidth(-3);
    path->SetInnerStrokeWidth(NAN);
    EXPECT_EQ(0, path->GetStrokeWidth());
    EXPECT_FALSE(path->IsStrokeVisible());
}

TEST_F(PathTest, TranslateMovesWrittenVerticesWithoutTesselating)
{
    std::unique_ptr<ShapePath> path(RectPath::NewRect(allocator, 20, 10));
    path->SetFill(new Paint);
    path->SetStroke(new Paint);
    path->SetOuterStrokeWidth(2);
    Update(*path);
    const Geometry::Vertex before = path->GetFillGeometry()->GetVertexData()[0];
    const Geometry::Vertex strokeBefore = path->GetStrokeGeometry()->GetVertexData()[1];
    // Translating shifts the already written fill and stroke vertices by (5,-3) in place, and the
    // dirty bits show that no tesselation was requested.
    path->Translate(5, -3);
    // A colour stroke keeps asking for texture coordinates until it is textured.
    EXPECT_EQ(ClosedPath::kStrokeTexture, path->GetDirtyBits());
    EXPECT_EQ(before.x + 5, path->GetFillGeometry()->GetVertexData()[0].x);
    EXPECT_EQ(before.y - 3, path->GetFillGeometry()->GetVertexData()[0].y);
    EXPECT_EQ(strokeBefore.x + 5, path->GetStrokeGeometry()->GetVertexData()[1].x);
}

TEST_F(PathTest, VertexCountsComeFromTheTesselatorUntilAllocated)
{
    std::unique_ptr<ShapePath> path(ShapePath::NewCircle(allocator, 40));
    // Before any geometry exists, the count comes from the tesselator's formula. After Update it
    // is the geometry's allocated size, while the used count still equals the formula.
    const uint32_t formula = path->GetTesselator()->FillVertexCount();
    EXPECT_EQ(formula, path->GetFillVertexCount());
    path->SetFill(new Paint);
    Update(*path);
    EXPECT_EQ(path->GetFillGeometry()->GetVerticesAllocated(), path->GetFillVertexCount());
    EXPECT_EQ(formula, path->GetFillGeometry()->GetVerticesUsed());

    // Per-vertex colours link to the cache and survive re-tesselation.
    EXPECT_TRUE(path->SetFillVertexColor(3, Pack(1, 2, 3, 4)));
    EXPECT_FALSE(path->SetFillVertexColor(3, Pack(1, 2, 3, 4)));
    EXPECT_FALSE(path->SetFillVertexColor(100000, Pack(1, 2, 3, 4)));
}

TEST_F(PathTest, ZValuesFollowThePolygonIndexMap)
{
    VertexCache cache(allocator);
    // The three vertices are (0,0), (1,0) and (2,0). Only two z values follow, to show what a
    // vertex past the z array receives.
    for (int i = 0; i < 3; ++i)
    {
        cache.Vertices().Append(Point(Real(i), 0));
    }
    Array<float>* z = cache.FindOrCreateFloatArray(VertexCache::ZValuesKey, true);
    ASSERT_NE(nullptr, z);
    // A second lookup with the same key returns the same array. A null key gives null, and no
    // index map exists until one is created.
    EXPECT_EQ(z, cache.FindOrCreateFloatArray(VertexCache::ZValuesKey, true));
    EXPECT_EQ(nullptr, cache.FindOrCreateFloatArray(nullptr, true));
    EXPECT_EQ(nullptr, cache.FindIndexArray(VertexCache::PolygonIndexMapKey));
    z->Append(0.5f);
    z->Append(0.25f);

    Geometry g(allocator, Geometry::kTriangles, 0, 0, false);
    Matrix m;
    m.Translate(10, 20);
    // Without an index map, vertex i takes z[i], and the matrix moves vertex 2 from (2,0) to
    // (12,20).
    DisplayPath::UpdateGeometry(g, cache, m, DisplayPath::kWritePositions, nullptr);
    ASSERT_EQ(3u, g.GetVerticesUsed());
    EXPECT_EQ(12.f, g.GetVertexData()[2].x);
    EXPECT_EQ(20.f, g.GetVertexData()[2].y);
    EXPECT_EQ(0.25f, g.GetVertexData()[1].z);
    EXPECT_EQ(0.f, g.GetVertexData()[2].z) << "no value past the array's end";

    ArrayIndex* map = cache.FindOrCreateIndexArray(VertexCache::PolygonIndexMapKey, true);
    map->Append(1);
    map->Append(0);
    map->Append(7);
    // With the map {1,0,7}, vertex 0 reads z[1] = 0.25 and vertex 1 reads z[0] = 0.5. Vertex 2's
    // entry, 7, is past the two z values, so its z is 0.
    DisplayPath::UpdateGeometry(g, cache, m, DisplayPath::kWritePositions, nullptr);
    EXPECT_EQ(0.25f, g.GetVertexData()[0].z);
    EXPECT_EQ(0.5f, g.GetVertexData()[1].z);
    EXPECT_EQ(0.f, g.GetVertexData()[2].z) << "a map entry past the z values";
}

TEST_F(PathTest, IndexedMeshWritesItsIndices)
{
    std::unique_ptr<ShapePath> path(ShapePath::NewMesh(allocator, Geometry::kIndexedTriangles));
    MeshTesselator* mesh = static_cast<MeshTesselator*>(path->GetTesselator());
    const Point points[] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    for (const Point& p : points)
    {
        mesh->GetMesh().Append(p);
    }
    // Two triangles cover the square of side 10, and index 5 is the last corner, 3, of the second
    // triangle.
    const Geometry::Index indices[] = { 0, 1, 2, 0, 2, 3 };
    for (Geometry::Index i : indices)
    {
        mesh->GetIndices().Append(i);
    }
    mesh->Invalidate();
    path->SetFill(new Paint);
    Update(*path);
    const Geometry* g = path->GetFillGeometry();
    EXPECT_TRUE(g->GetStoredOnGPU());
    ASSERT_EQ(6u, g->GetIndicesUsed());
    EXPECT_EQ(3, g->GetIndexData()[5]);
    // (2,8) lies inside triangle 0,2,3, which is (0,0), (10,10), (0,10), above the diagonal.
    EXPECT_TRUE(g->HitTest(2, 8));
}

// The loop wraps each raw path returned by make in a unique_ptr, so every case's path is deleted
// after its check.
struct BoundsCase
{
    const char* what;
    std::function<DisplayPath*(Kel_Allocator*)> make;
    Rect expected;
};

TEST_F(PathTest, SelfBoundsIncludeTheOuterStroke)
{
    // stroked gives a path a stroke paint and both widths. It returns the same pointer so it can
    // wrap a factory call.
    auto stroked = [](ShapePath* path, Real inner, Real outer) {
        path->SetStroke(new Paint);
        path->SetInnerStrokeWidth(inner);
        path->SetOuterStrokeWidth(outer);
        return path;
    };
    // Only the outer width grows the bounds of a closed path. The circle with outer 3 reaches 13,
    // and the rect with inner 6 keeps its own size. The 30 by 10 rounded rect with outer 1 reaches
    // 16 by 6, and widths without a stroke paint add nothing.
    const BoundsCase cases[] = {
        { "circle", [](Kel_Allocator* a) { return ShapePath::NewCircle(a, 10); },
          Rect(-10, -10, 10, 10) },
        { "circle, outer stroke", [&](Kel_Allocator* a) { return stroked(ShapePath::NewCircle(a, 10), 4, 3); },
          Rect(-13, -13, 13, 13) },
        { "widths without a stroke paint", [](Kel_Allocator* a) {
              ShapePath* p = ShapePath::NewCircle(a, 10);
              p->SetOuterStrokeWidth(5);
              return p;
          },
          Rect(-10, -10, 10, 10) },
        { "rect, inner stroke only", [&](Kel_Allocator* a) { return stroked(RectPath::NewRect(a, 40, 20), 6, 0); },
          Rect(-20, -10, 20, 10) },
        { "rounded rect", [&](Kel_Allocator* a) { return stroked(ShapePath::NewRoundedRect(a, 30, 10, 4), 1, 1); },
          Rect(-16, -6, 16, 6) },
        { "polygon", [](Kel_Allocator* a) {
              ShapePath* p = ShapePath::NewPolygon(a);
              TesselatorPolygon* t = static_cast<TesselatorPolygon*>(p->GetTesselator());
              t->GetContour().Append(Point(-5, -8));
              t->GetContour().Append(Point(7, -8));
              t->GetContour().Append(Point(0, 9));
              t->Invalidate();
              return p;
          },
          Rect(-5, -8, 7, 9) },
        { "line without points", [](Kel_Allocator* a) {
              OpenPath* p = new OpenPath(a);
              // Width 3 with no points gives ±4 about the origin, one unit past the width on each
              // side.
              p->SetStrokeWidth(3);
              return p;
          },
          Rect(-4, -4, 4, 4) },
        { "line", [](Kel_Allocator* a) {
              OpenPath* p = new OpenPath(a);
              // Width 2 gives x from -3 to 33 and y from -13 to 3, three units past the end points
              // in each direction.
              p->SetStrokeWidth(2);
              p->Append(-1, Point(0, 0));
              p->Append(-1, Point(30, -10));
              return p;
          },
          Rect(-3, -13, 33, 3) },
    };
    for (const BoundsCase& c : cases)
    {
        std::unique_ptr<DisplayPath> path(c.make(allocator));
        Rect bounds;
        path->GetSelfBounds(bounds);
        EXPECT_EQ(c.expected, bounds) << c.what << ": " << bounds.xMin << ", " << bounds.yMin
                                      << ", " << bounds.xMax << ", " << bounds.yMax;
    }
}

TEST_F(PathTest, LineStrokeCountsAndVisibility)
{
    OpenPath path(allocator);
    path.Append(-1, Point(0, 0));
    path.Append(-1, Point(10, 0));
    // Index 0 inserts at the front while -1 appends, so the points become (-10,0), (0,0), (10,0).
    path.Append(0, Point(-10, 0));
    EXPECT_EQ(Point(-10, 0), path.GetPoints()[0]);
    // Three points give 2n + 2 = 8 stroke vertices, counted before any stroke has been generated.
    EXPECT_EQ(8u, path.GetStrokeVertexCount());
    EXPECT_FALSE(path.IsStrokeVisible());
    path.SetStroke(new Paint);
    // Visibility needs both a stroke paint and a width above zero.
    EXPECT_FALSE(path.IsStrokeVisible()) << "width 0";
    path.SetStrokeWidth(2);
    EXPECT_TRUE(path.IsStrokeVisible());

    RenderData data;
    // Update hands the stroke geometry to data and clears the stroke tesselate and position bits.
    path.Update(data, Matrix());
    EXPECT_EQ(path.GetStrokeGeometry(), data.fGeometry);
    EXPECT_EQ(0, path.GetDirtyBits() & (OpenPath::kStrokeTesselate | OpenPath::kStrokePositions));
    EXPECT_GT(path.GetStrokeGeometry()->GetVerticesUsed(), 0u);
}

} // namespace
