/*
 * Builds rectangle paths that write their own geometry: the path is its own geometry writer, so
 * Write forwards each vertex cache to UpdateGeometry. That copies or transforms the corners and
 * adds depths when the cache has them. When corners are offset, it also gives the fill's first
 * four vertices the tesselator's q.
 */
#include "Display/Paths/RectPath.h"

#include "Core/Matrix.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/ShapeAdapterRect.h"
#include "Display/Paths/TesselatorRect.h"
#include "Display/Paths/VertexCache.h"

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
    // Registers this object's writer base, which UpdatesAlone later compares against.
    SetGeometryWriter(this);
    // Texture coordinates start defined (see MakeStrokeGeometry); the
    // stroke geometry gets its 10 vertices when a stroke first needs it.
    Geometry* fill = GetFillGeometry();
    // Fresh vertices are zeroed with q = 1; the loop tests the data pointer in case the resize
    // left none.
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

bool RectPath::UpdatesAlone() const
{
    // Only the corners move: nothing to tesselate or texture, no stroke, no
    // other writer, and room for the corners in the geometry.
    const Paint* fill = GetFill();
    const MPathGeometryWriter* writer = this;
    // Comparing with this object's own writer base means that a writer set by anyone else stops
    // the rectangle from updating alone.
    return GetGeometryWriter() == writer && !GetStroke()
        && (!fill || !fill->IsDirty(Paint::kTextureTransformFlag))
        && 0 == (GetDirtyBits() & ~(kFillPositions | kStrokePositions))
        && GetFillGeometry()->GetVerticesAllocated() >= uint32_t(GetFillCache().Vertices().Length());
}

void RectPath::Write(Geometry& geometry, const VertexCache& cache, const Matrix& world,
                     uint32_t flags)
{
    UpdateGeometry(geometry, cache, world, flags);
}

void RectPath::UpdateGeometry(Geometry& geometry, const VertexCache& cache, const Matrix& world,
                              uint32_t flags)
{
    // With no flags the geometry, its used count included, is left untouched.
    if (0 == flags)
    {
        return;
    }
    const ArrayPoint& vertices = cache.Vertices();
    const ArrayPoint& texCoords = cache.TexCoords();
    const uint32_t n = (uint32_t)vertices.Length();
    // The geometry only grows. A failed resize leaves it with no used vertices, and new vertices
    // start zeroed with q = 1.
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
    Geometry::Vertex* out = geometry.GetVertexData();
    if (flags & kWritePositions)
    {
        // Most rectangles carry no depths: then every z is 0, found once
        // here rather than looked up per vertex. The products are those of
        // Matrix::ApplyToPoint, in its order, so the corners come out the
        // same to the bit.
        const bool hasZ = nullptr != cache.FindFloatArray(VertexCache::ZValuesKey);
        const Point* in = vertices.ReadAccess();
        if (world.IsIdentity())
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                out[i].x = in[i].x;
                out[i].y = in[i].y;
                out[i].z = 0.f;
            }
        }
        else
        {
            const Real a = world.a, b = world.b, c = world.c, d = world.d;
            const Real tx = world.tx, ty = world.ty;
            for (uint32_t i = 0; i < n; ++i)
            {
                const Real x = in[i].x;
                const Real y = in[i].y;
                out[i].x = tx + a * x + b * y;
                out[i].y = ty + c * x + d * y;
                out[i].z = 0.f;
            }
        }
        // With depths present, the z values from the cache overwrite the zeros vertex by vertex.
        if (hasZ)
        {
            for (uint32_t i = 0; i < n; ++i)
            {
                out[i].z = ZValue(cache, i);
            }
        }
    }
    if (flags & kWriteTexCoords)
    {
        const TesselatorRect* tesselator = GetRectTesselator();
        // q is used only for the fill geometry of a rectangle with offset corners, and only on its
        // first four vertices; any other geometry gets q = 1.
        const bool projective = &geometry == GetFillGeometry() && tesselator->HasOffsets();
        // When the cache holds fewer texture coordinates than vertices, every vertex gets (0, 0).
        const bool hasTexCoords = (uint32_t)texCoords.Length() >= n;
        for (uint32_t i = 0; i < n; ++i)
        {
            Geometry::Vertex& v = out[i];
            const Point t = hasTexCoords ? texCoords[(int32_t)i] : Point();
            const Real q = (projective && i < 4) ? tesselator->GetQ((int)i) : Real(1);
            // u and v are premultiplied by q, so u/q and v/q give back t. With q = 2 and t = (0.5,
            // 1), the vertex stores u = 1, v = 2, q = 2.
            v.u = q * t.x;
            v.v = q * t.y;
            v.q = q;
        }
    }
    geometry.SetVerticesUsed(n);
}

} // namespace Kel
