/*
 * Shared base of the path classes: it keeps a Lua proxy made on first use, hands geometries to the
 * observer's scene for later deletion or deletes them, and writes vertex caches into geometries.
 * Subclasses call UpdateGeometry from their Update with flags naming the parts that changed. It
 * transforms each cached vertex by the world matrix, takes z through ZValue and copies indices on
 * request.
 */
#include "Display/Paths/DisplayPath.h"

#include "Core/Matrix.h"
#include "Display/Objects/DisplayObject.h"
#include "Display/Objects/StageObject.h"
#include "Display/Paints/Paint.h"
#include "Display/Paths/VertexCache.h"
#include "Display/Scene/Scene.h"
#include "Lua/LuaUserdataProxy.h"
#include "Renderer/Geometry.h"

#include <cstring>

namespace Kel
{

DisplayPath::DisplayPath()
:   fObserver(nullptr),
    fAdapter(nullptr),
    fProxy(nullptr)
{
}

DisplayPath::~DisplayPath()
{
    // ReleaseProxy ignores null, so a path never pushed to Lua skips Paint's release.
    ReleaseProxy(fProxy);
    fProxy = nullptr;
}

void DisplayPath::PushProxy(lua_State* L)
{
    if (!fProxy)
    {
        // Made on the first push only and reused afterwards. It receives the adapter current at
        // that moment; later SetAdapter calls do not reach a proxy that already exists.
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(fAdapter);
    }
    fProxy->Push(L);
}

void DisplayPath::ReleaseProxy(LuaUserdataProxy* proxy)
{
    if (proxy)
    {
        Paint::ReleaseProxy(fObserver, proxy);
        // Extension proxies pass through here too. fProxy is cleared only for the path's own
        // proxy, so the next PushProxy makes a new one.
        if (proxy == fProxy)
        {
            fProxy = nullptr;
        }
    }
}

void DisplayPath::ReleaseExtensionProxy(Geometry* geometry)
{
    Geometry::ExtensionBlock* block = geometry ? geometry->GetExtensionBlock() : nullptr;
    if (block && block->GetProxy())
    {
        LuaUserdataProxy* proxy = block->GetProxy();
        // The block drops its link first, so it no longer hands out this proxy.
        block->SetProxy(nullptr);
        // The owner is being destroyed: the adapter must not look it up.
        proxy->SetAdapter(nullptr);
        ReleaseProxy(proxy);
    }
}

void DisplayPath::QueueRelease(Geometry* geometry)
{
    if (!geometry)
    {
        return;
    }
    StageObject* stage = fObserver ? fObserver->GetStage() : nullptr;
    Scene* scene = stage ? stage->GetScene() : nullptr;
    if (scene)
    {
        scene->QueueRelease(geometry);
    }
    else
    {
        delete geometry;
    }
}

float DisplayPath::ZValue(const VertexCache& cache, uint32_t i)
{
    const Array<float>* z = cache.FindFloatArray(VertexCache::ZValuesKey);
    if (!z)
    {
        return 0.f;
    }
    uint32_t source = i;
    // Example: map [3, 0] with two z values. Vertex 0 maps to 3, past the z array, and gets 0.
    // Vertex 1 maps to 0 and gets z[0]. Vertex 2 is past the map and gets 0.
    if (const ArrayIndex* map = cache.FindIndexArray(VertexCache::PolygonIndexMapKey))
    {
        if (i >= (uint32_t)map->Length())
        {
            return 0.f;
        }
        source = (*map)[(int32_t)i];
    }
    return source < (uint32_t)z->Length() ? (*z)[(int32_t)source] : 0.f;
}

void DisplayPath::UpdateGeometry(Geometry& geometry, const VertexCache& cache,
                                 const Matrix& world, uint32_t flags, const ArrayIndex* indices)
{
    if (0 == flags)
    {
        return;
    }
    const ArrayPoint& vertices = cache.Vertices();
    const ArrayPoint& texCoords = cache.TexCoords();
    const uint32_t n = (uint32_t)vertices.Length();
    const uint32_t k = indices ? (uint32_t)indices->Length() : 0;
    // Storage only grows: a geometry that already holds n vertices and k indices is written in
    // place.
    if (geometry.GetVerticesAllocated() < n || geometry.GetIndicesAllocated() < k)
    {
        if (!geometry.Resize(n, k, false))
        {
            // A failed resize leaves the geometry marked empty rather than drawn with counts its
            // storage does not hold.
            geometry.SetVerticesUsed(0);
            return;
        }
        // Components that the flags do not name are left alone below; give
        // the fresh storage defined values.
        Geometry::Vertex* fresh = geometry.GetVertexData();
        for (uint32_t i = 0; i < n; ++i)
        {
            fresh[i].Zero();
            fresh[i].q = 1.f;
        }
    }
    Geometry::Vertex* out = geometry.GetVertexData();
    // A texture array shorter than the vertex array is ignored as a whole, and every vertex then
    // gets (0, 0).
    const bool hasTexCoords = (uint32_t)texCoords.Length() >= n;
    // Without a depth array every z is 0: looked up once, not per vertex.
    const bool hasZ = (flags & kWritePositions) && cache.FindFloatArray(VertexCache::ZValuesKey);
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
            v.u = t.x;
            v.v = t.y;
            v.q = 1.f;
        }
    }
    geometry.SetVerticesUsed(n);
    if (flags & kWriteIndices)
    {
        if (indices)
        {
            if (k > 0)
            {
                memcpy(geometry.GetIndexData(), indices->ReadAccess(), k * sizeof(Geometry::Index));
            }
            geometry.Invalidate();
            geometry.SetIndicesUsed(k);
        }
        else
        {
            // Indices were asked for but none were given: the index storage stays, but no indices
            // are used.
            geometry.SetIndicesUsed(0);
        }
    }
}

} // namespace Kel
