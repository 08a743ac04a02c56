/*
 * Builds rectangle paths that write their own geometry: the constructor registers the path as its
 * geometry writer, so each Write lands in UpdateGeometry. That method copies the vertex cache's
 * points through the world matrix and sets texture coordinates, with per-corner projective weights
 * from the rectangle tesselator on the fill. The fill is sized for four vertices up front and the
 * stroke for ten.
 */
#include "Display/RectPath.h"

#include "Display/ShapeAdapterRect.h"
#include "Display/TesselatorRect.h"
#include "Display/VertexCache.h"
#include "Matrix.h"

namespace Kel
{

RectPath* RectPath::NewRect(Kel_Allocator* allocator, Real width, Real height)
{
    RectPath* path = new RectPath(allocator, new TesselatorRect(width, height));
    path->SetAdapter(&ShapeAdapterRect::Constant());
    return path;
}

RectPath::RectPath(Kel_Allocator* allocator, TesselatorRect* tesselator)
:   ShapePath(allocator, tesselator)
{
    SetGeometryWriter(this);
    // Texture coordinates start defined (see MakeStrokeGeometry); the
    // stroke geometry gets its 10 vertices when a stroke first needs it.
    Geometry* fill = GetFillGeometry();
    // Each new vertex is zeroed with q = 1, so texture coordinates hold a defined, unweighted
    // value before the first write.
    fill->Resize(4, false);
    Geometry::Vertex* fresh = fill->GetVertexData();
    for (uint32_t i = 0; fresh && i < fill->GetVerticesAllocated(); ++i)
    {
        fresh[i].Zero();
        fresh[i].q = 1.f;
    }
    SetInitialStrokeVertices(10);
    SetOwnership(kIsRectPath, true);
}

TesselatorRect* RectPath::GetRectTesselator() const
{
    return static_cast<TesselatorRect*>(GetTesselator());
}

void RectPath::Write(Geometry& geometry, const VertexCache& cache, const Matrix& world,
                     uint32_t flags)
{
    UpdateGeometry(geometry, cache, world, flags);
}

void RectPath::UpdateGeometry(Geometry& geometry, const VertexCache& cache, const Matrix& world,
                              uint32_t flags)
{
    // An empty flag set writes nothing and leaves the used vertex count as it was.
    if (0 == flags)
    {
        return;
    }
    const ArrayPoint& vertices = cache.Vertices();
    const ArrayPoint& texCoords = cache.TexCoords();
    const uint32_t n = (uint32_t)vertices.Length();
    // Storage only grows. On a failed resize the used count drops to 0 so nothing stale is drawn,
    // and fresh vertices get the same zero, q = 1 start as in the constructor.
    if (geometry.GetVerticesAllocated() < n)
    {
        if (!geometry.Resize(n, false))
        {
            geometry.SetVerticesUsed(0);
            return;
        }
        Geometry::Vertex* fresh = geometry.GetVertexData();
        for (uint32_t i = 0; i < n; ++i)
        {
            fresh[i].Zero();
            fresh[i].q = 1.f;
        }
    }
    const TesselatorRect* tesselator = GetRectTesselator();
    // Only the fill takes projective weights, and only when the tesselator has offsets; the stroke
    // always uses q = 1.
    const bool projective = &geometry == GetFillGeometry() && tesselator->HasOffsets();
    // Fewer cached texture coordinates than vertices means every vertex gets (0, 0).
    const bool hasTexCoords = (uint32_t)texCoords.Length() >= n;
    // Most rectangles carry no depths: then every z is 0, found once here
    // rather than looked up per vertex.
    const bool hasZ = (flags & kWritePositions) && cache.FindFloatArray(VertexCache::ZValuesKey);
    Geometry::Vertex* out = geometry.GetVertexData();
    for (uint32_t i = 0; i < n; ++i)
    {
        Geometry::Vertex& v = out[i];
        if (flags & kWritePositions)
        {
            Point p = vertices[(int32_t)i];
            world.ApplyToPoint(p);
            v.x = p.x;
            v.y = p.y;
            v.z = hasZ ? ZValue(cache, i) : 0.f;
        }
        if (flags & kWriteTexCoords)
        {
            const Point t = hasTexCoords ? texCoords[(int32_t)i] : Point();
            // Coordinates are stored multiplied by q: with q = 2 and t = (0.5, 1), u = 1, v = 2, q
            // = 2, and dividing by q gives back t. Vertices past the fourth keep q = 1.
            const Real q = (projective && i < 4) ? tesselator->GetQ((int)i) : Real(1);
            v.u = q * t.x;
            v.v = q * t.y;
            v.q = q;
        }
    }
    geometry.SetVerticesUsed(n);
}

} // namespace Kel
