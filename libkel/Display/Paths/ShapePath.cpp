/*
 * Builds the fill and stroke geometry of a shape path from its tesselator. Each factory pairs a
 * tesselator kind with its property adapter. Dirty bits drive regeneration in stages: tesselation
 * puts outline points into vertex caches, and texture generation fills coordinates. Update then
 * copies whatever is dirty into the Geometry through the world matrix, using either the path's
 * writer or UpdateGeometry. The fill geometry exists from construction; the stroke geometry and
 * stroke cache are made on first use.
 */
#include "Display/Paths/ShapePath.h"

#include "Core/Matrix.h"
#include "Core/Prefetch.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/Transform.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/MPathGeometryWriter.h"
#include "Display/Paths/MeshTesselator.h"
#include "Display/Paths/ShapeAdapterCircle.h"
#include "Display/Paths/ShapeAdapterMesh.h"
#include "Display/Paths/ShapeAdapterPolygon.h"
#include "Display/Paths/ShapeAdapterRoundedRect.h"
#include "Display/Paths/TesselatorCircle.h"
#include "Display/Paths/TesselatorPolygon.h"
#include "Display/Paths/TesselatorRoundedRect.h"
#include "Display/Paths/VertexCache.h"
#include "Display/Textures/PlatformBitmap.h"
#include "Renderer/RenderData.h"
#include "Renderer/Renderer.h"

namespace Kel
{

ShapePath* ShapePath::NewCircle(Kel_Allocator* allocator, Real radius)
{
    ShapePath* path = new ShapePath(allocator, new TesselatorCircle(radius));
    path->SetAdapter(&ShapeAdapterCircle::Constant());
    return path;
}

ShapePath* ShapePath::NewRoundedRect(Kel_Allocator* allocator, Real width, Real height,
                                     Real radius)
{
    ShapePath* path = new ShapePath(allocator, new TesselatorRoundedRect(width, height, radius));
    path->SetAdapter(&ShapeAdapterRoundedRect::Constant());
    return path;
}

ShapePath* ShapePath::NewPolygon(Kel_Allocator* allocator)
{
    ShapePath* path = new ShapePath(allocator, new TesselatorPolygon(allocator));
    path->SetAdapter(&ShapeAdapterPolygon::Constant());
    return path;
}

ShapePath* ShapePath::NewMesh(Kel_Allocator* allocator, Geometry::Mode mode)
{
    ShapePath* path = new ShapePath(allocator, new MeshTesselator(allocator, mode));
    path->SetAdapter(&ShapeAdapterMesh::Constant());
    // Indexed meshes also need their indices generated on the first update.
    if (Geometry::kIndexedTriangles == mode)
    {
        path->Invalidate(kFillIndicesRegenerate);
    }
    return path;
}

ShapePath::ShapePath(Kel_Allocator* allocator, TesselatorShape* tesselator)
:   ClosedPath(),
    fAllocator(allocator),
    fFillGeometry(new Geometry(allocator, tesselator->GetFillPrimitive(), 0, 0,
                               Geometry::kIndexedTriangles == tesselator->GetFillPrimitive())),
    fStrokeGeometry(nullptr),
    fFillIndices(allocator),
    fFillCache(allocator),
    fStrokeCache(nullptr),
    fTesselator(tesselator),
    fWriter(nullptr),
    fInitialStrokeVertices(0)
{
}

ShapePath::~ShapePath()
{
    ReleaseExtensionProxy(fStrokeGeometry);
    ReleaseExtensionProxy(fFillGeometry);
    // A frame that still draws these may not have been replayed yet.
    QueueRelease(fStrokeGeometry);
    QueueRelease(fFillGeometry);
    // The tesselator and stroke cache are owned and deleted at once, unlike the queued geometries.
    delete fTesselator;
    delete fStrokeCache;
}

Geometry* ShapePath::MakeStrokeGeometry() const
{
    Geometry* geometry = new Geometry(fAllocator, fTesselator->GetStrokePrimitive(), 0, 0, false);
    // Storage is preallocated only when fInitialStrokeVertices is set and the resize succeeds;
    // otherwise the geometry starts empty.
    if (fInitialStrokeVertices > 0 && geometry->Resize(fInitialStrokeVertices, false))
    {
        // A colour stroke never writes texture coordinates, yet an effect
        // on it reads them: they start defined, as in storage the writer
        // grows.
        Geometry::Vertex* fresh = geometry->GetVertexData();
        for (uint32_t i = 0; fresh && i < geometry->GetVerticesAllocated(); ++i)
        {
            fresh[i].Zero();
            fresh[i].q = 1.f;
        }
    }
    fStrokeGeometry = geometry;
    return geometry;
}

VertexCache& ShapePath::GetStrokeCache()
{
    // Made on first request, so a path that never strokes never allocates one.
    if (!fStrokeCache)
    {
        fStrokeCache = new VertexCache(fAllocator);
    }
    return *fStrokeCache;
}

void ShapePath::GetSelfBounds(Rect& rect) const
{
    fTesselator->GetSelfBounds(rect);
    if (!rect.NotEmpty())
    {
        // No fill area (a polygon that cannot be triangulated): the stroke
        // is still drawn from the outline, and its points bound the shape
        // for culling and hit tests. Tesselating it here is what the next
        // update would do; it writes only the path's own stroke cache.
        if (GetStroke() && GetStrokeWidth() > 0)
        {
            const_cast<ShapePath*>(this)->GetStrokeBounds(rect);
        }
        return;
    }
    // With a fill area, the outer stroke widens every side: bounds 0..100 by 0..50 with outer
    // width 2 become -2..102 by -2..52.
    if (GetStroke() && GetOuterStrokeWidth() > 0)
    {
        const Real w = GetOuterStrokeWidth();
        rect.xMin -= w;
        rect.yMin -= w;
        rect.xMax += w;
        rect.yMax += w;
    }
}

bool ShapePath::SetSize(Real width, Real height)
{
    // False when the tesselator does not accept a size; nothing is invalidated then.
    if (fTesselator->SetSize(width, height))
    {
        Invalidate(kFillTesselate | kStrokeTesselate);
        return true;
    }
    return false;
}

void ShapePath::TranslateGeometry(Geometry& geometry, Real dx, Real dy)
{
    Geometry::Vertex* v = geometry.GetVertexData();
    uint32_t used = geometry.GetVerticesUsed();
    // The used count is capped at the allocated count, so the loop never walks past the vertex
    // storage.
    if (used > geometry.GetVerticesAllocated())
    {
        used = geometry.GetVerticesAllocated();
    }
    for (uint32_t i = 0; v && i < used; ++i)
    {
        v[i].x += dx;
        v[i].y += dy;
    }
}

void ShapePath::Translate(Real dx, Real dy)
{
    ClosedPath::Translate(dx, dy);
    TranslateGeometry(*fFillGeometry, dx, dy);
    // Stroke vertices are shifted only when a stroke exists and its geometry has been made.
    if (GetStroke() && fStrokeGeometry)
    {
        TranslateGeometry(*fStrokeGeometry, dx, dy);
    }
}

void ShapePath::UpdateResources(Renderer& renderer)
{
    // Only geometry kept on the GPU needs a queued upload, and only for a part that is drawn.
    if (GetFill() && IsFillVisible() && fFillGeometry->GetStoredOnGPU())
    {
        renderer.QueueUpdate(fFillGeometry);
    }
    if (GetStroke() && IsStrokeVisible() && fStrokeGeometry && fStrokeGeometry->GetStoredOnGPU())
    {
        renderer.QueueUpdate(fStrokeGeometry);
    }
}

// ---------------------------------------------------------------------------
// Regeneration

void ShapePath::UpdateFillTexture(ArrayPoint& texCoords, Paint* paint, bool textured)
{
    Transform t;
    // Without a textured paint or a dirty texture transform, t stays a default Transform; clearing
    // the paint's bit consumes the change here.
    if (paint && (textured || paint->IsDirty(Paint::kTextureTransformFlag)))
    {
        paint->ClearDirtyBits(Paint::kTextureTransformFlag);
        paint->GetTransform(t);
        if (PlatformBitmap* bitmap = paint->GetBitmap())
        {
            fTesselator->SetTextureScale(bitmap->GetTextureScaleX(), bitmap->GetTextureScaleY());
            if (int rotation = bitmap->GetUprightRotation())
            {
                t.Rotate(Real(rotation));
            }
        }
    }
    // Coordinates are rebuilt from empty each time, and the paint may then adjust them.
    texCoords.Empty();
    fTesselator->GenerateFillTexture(texCoords, t);
    if (paint)
    {
        paint->UpdateTextureCoords(texCoords);
    }
}

void ShapePath::UpdateFill()
{
    Paint* fill = GetFill();
    const bool textured = fill && fill->IsTextured();
    if (IsDirty(kFillTesselate))
    {
        fFillCache.Vertices().Empty();
        fTesselator->GenerateFill(fFillCache.Vertices());
        ClearDirty(kFillTesselate);
        // New fill points need positions rewritten, plus texture coordinates when the fill is
        // textured. The observer's colour flag makes Prepare apply colours to the new vertices.
        Invalidate(kFillPositions | (textured ? kFillTexture : 0));
        if (DisplayObject* observer = GetObserver())
        {
            observer->Invalidate(DisplayObject::kColorFlag);
        }
    }
    if (IsDirty(kFillIndicesRegenerate))
    {
        fFillIndices.Empty();
        fTesselator->GenerateFillIndices(fFillIndices);
        ClearDirty(kFillIndicesRegenerate);
        Invalidate(kFillIndices);
    }
    if (IsDirty(kFillTexture))
    {
        UpdateFillTexture(fFillCache.TexCoords(), fill, textured);
        ClearDirty(kFillTexture);
        Invalidate(kFillTexCoords);
    }
}

void ShapePath::TesselateStroke()
{
    Paint* stroke = GetStroke();
    // Only a bitmap stroke carries texture coordinates.
    const bool textured = stroke && stroke->AsPaint(Paint::kBitmap);
    // The current widths are pushed to the tesselator before it generates, so the stroke matches
    // the path's inner and outer widths.
    fTesselator->SetInnerWidth(GetInnerStrokeWidth());
    fTesselator->SetOuterWidth(GetOuterStrokeWidth());
    VertexCache& strokeCache = GetStrokeCache();
    strokeCache.Vertices().Empty();
    fTesselator->GenerateStroke(strokeCache.Vertices());
    ClearDirty(kStrokeTesselate);
    Invalidate(kStrokePositions | (textured ? kStrokeTexture : 0));
    if (DisplayObject* observer = GetObserver())
    {
        observer->Invalidate(DisplayObject::kColorFlag);
    }
}

void ShapePath::GetStrokeBounds(Rect& rect)
{
    // Bounds come from the stroke points, so stale points are regenerated first; no points leave
    // rect empty.
    if (IsDirty(kStrokeTesselate))
    {
        TesselateStroke();
    }
    rect.SetEmpty();
    const ArrayPoint& points = GetStrokeCache().Vertices();
    for (int32_t i = 0, n = points.Length(); i < n; ++i)
    {
        rect.UnionPoint(points[i]);
    }
}

void ShapePath::UpdateStroke()
{
    Paint* stroke = GetStroke();
    const bool textured = stroke && stroke->AsPaint(Paint::kBitmap);
    fTesselator->SetInnerWidth(GetInnerStrokeWidth());
    fTesselator->SetOuterWidth(GetOuterStrokeWidth());
    VertexCache& strokeCache = GetStrokeCache();
    if (IsDirty(kStrokeTesselate))
    {
        TesselateStroke();
    }
    // Stroke texture coordinates are generated for the current vertex count when the paint's
    // transform or the path's stroke texture bit is dirty.
    if (textured && (stroke->IsDirty(Paint::kTextureTransformFlag) || IsDirty(kStrokeTexture)))
    {
        stroke->ClearDirtyBits(Paint::kTextureTransformFlag);
        ArrayPoint& texCoords = strokeCache.TexCoords();
        texCoords.Empty();
        fTesselator->GenerateStrokeTexture(texCoords, strokeCache.Vertices().Length());
        ClearDirty(kStrokeTexture);
        Invalidate(kStrokeTexCoords);
    }
}

void ShapePath::WriteGeometry(Geometry& geometry, VertexCache& cache, const Matrix& world,
                              uint32_t flags, const ArrayIndex* indices)
{
    if (fWriter)
    {
        // The writer receives only the position and texture flags; the indices are used only by
        // UpdateGeometry.
        fWriter->Write(geometry, cache, world, flags & (kWritePositions | kWriteTexCoords));
    }
    else
    {
        UpdateGeometry(geometry, cache, world, flags, indices);
    }
}

void ShapePath::PrefetchParts(int stage) const
{
    // Stage 0 touches the fill geometry, caches, tesselator and fill paint; stage 1 touches the
    // fill vertex data.
    if (0 == stage)
    {
        PrefetchBytes(fFillGeometry, sizeof(Geometry));
        __builtin_prefetch(fFillCache.Vertices().ReadAccess());
        __builtin_prefetch(fFillCache.TexCoords().ReadAccess());
        __builtin_prefetch(fTesselator);
        __builtin_prefetch(GetFill());
    }
    else if (1 == stage && fFillGeometry)
    {
        PrefetchBytes(fFillGeometry->GetVertexData(), fFillGeometry->GetVerticesUsed() * sizeof(Geometry::Vertex));
    }
}

void ShapePath::Update(RenderData& fillData, const Matrix& world)
{
    // The paint's texture changes are folded into the path's bits first, so UpdateFill and
    // UpdateStroke see them.
    UpdatePaintTextureBits();
    if (GetFill())
    {
        UpdateFill();
        // Only dirty parts are written. A moved object, for example, sets only kFillPositions, so
        // texture coordinates and indices stay as they are.
        uint32_t flags = 0;
        if (IsDirty(kFillPositions))
        {
            flags |= kWritePositions;
        }
        if (IsDirty(kFillTexCoords))
        {
            flags |= kWriteTexCoords;
        }
        if (IsDirty(kFillIndices))
        {
            flags |= kWriteIndices;
        }
        WriteGeometry(*fFillGeometry, fFillCache, world, flags, &fFillIndices);
        // The render data points at the fill geometry even when nothing was written.
        fillData.fGeometry = fFillGeometry;
        ClearDirty(kFillPositions | kFillTexCoords | kFillIndices);
    }
    if (GetStroke())
    {
        UpdateStroke();
        const uint32_t flags = GetDirtyBits() & (kStrokePositions | kStrokeTexCoords);
        Geometry* strokeGeometry = GetStrokeGeometry();
        WriteGeometry(*strokeGeometry, GetStrokeCache(), world, flags, nullptr);
        // The stroke data is null unless a caller lent it, as ShapeObject::Prepare does; without
        // it the geometry is written but not recorded.
        if (RenderData* strokeData = GetStrokeData())
        {
            strokeData->fGeometry = strokeGeometry;
        }
        ClearDirty(kStrokePositions | kStrokeTexCoords);
    }
}

// ---------------------------------------------------------------------------
// Queries

void ShapePath::GetTextureVertices(ArrayPoint& texCoords)
{
    // Generating the coordinates takes the paint's change of its texture
    // transform: the path keeps it as its own, so that the next update
    // writes the new mapping into the geometry too.
    UpdatePaintTextureBits();
    Paint* fill = GetFill();
    UpdateFillTexture(texCoords, fill, fill && fill->IsTextured());
}

void ShapePath::GetTextureExtents(const ArrayPoint& points, Rect& extents)
{
    // An empty list leaves the extents empty.
    extents.SetEmpty();
    for (int32_t i = 0; i < points.Length(); ++i)
    {
        extents.UnionPoint(points[i]);
    }
}

uint32_t ShapePath::GetFillVertexCount() const
{
    const uint32_t allocated = fFillGeometry->GetVerticesAllocated();
    // Before the first write nothing is allocated, so the count the tesselator reports is used
    // instead.
    return allocated > 0 ? allocated : fTesselator->FillVertexCount();
}

uint32_t ShapePath::GetStrokeVertexCount() const
{
    const uint32_t allocated = fStrokeGeometry ? fStrokeGeometry->GetVerticesAllocated() : 0;
    return allocated > 0 ? allocated : fTesselator->StrokeVertexCount();
}

bool ShapePath::SetFillVertexColor(uint32_t index, Color color)
{
    // Per-vertex colours are attached, sized to the vertex count, before the colour is set; the
    // geometry's answer is returned.
    fFillGeometry->AttachPerVertexColors(&fFillCache.Colors(), GetFillVertexCount());
    return fFillGeometry->SetVertexColor(index, color);
}

bool ShapePath::SetStrokeVertexColor(uint32_t index, Color color)
{
    Geometry* geometry = GetStrokeGeometry();
    // Same as the fill, but on the stroke geometry and the stroke cache, which is made here if
    // needed.
    geometry->AttachPerVertexColors(&GetStrokeCache().Colors(), GetStrokeVertexCount());
    return geometry->SetVertexColor(index, color);
}

Color* ShapePath::GetWriteableFillVertexColors()
{
    fFillGeometry->AttachPerVertexColors(&fFillCache.Colors(), GetFillVertexCount());
    return fFillGeometry->GetWriteablePerVertexColorData();
}

} // namespace Kel
