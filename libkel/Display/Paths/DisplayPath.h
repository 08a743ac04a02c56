// The geometry source of a shape-like display object: it owns the object's
// paints, point caches of tesselated vertices and the geometries that the
// object's render data point at. When the object prepares itself the path
// regenerates only what its dirty bits name.
//
// Geometries may still be referenced by a frame that the renderer has not
// replayed yet, so a dying path hands them to the scene's release queue
// instead of deleting them.
#ifndef KEL_DISPLAY_DISPLAY_PATH_H
#define KEL_DISPLAY_DISPLAY_PATH_H

#include "Core/Array.h"
#include "Core/ObjectPool.h"
#include "Core/Real.h"
#include "Core/Rect.h"
#include "Display/Paths/Tesselator.h"

#include <cstdint>

struct lua_State;

namespace Kel
{

class DisplayObject;
class Geometry;
class LuaUserdataProxy;
class Matrix;
class MLuaUserdataAdapter;
class Renderer;
class VertexCache;
struct RenderData;

class DisplayPath
{
public:
    KEL_POOLED_OBJECT

    // Write flags of UpdateGeometry.
    enum WriteFlags : uint32_t
    {
        kWritePositions = 0x1,
        kWriteTexCoords = 0x2,
        kWriteIndices = 0x4,
    };

    DisplayPath();
    virtual ~DisplayPath();

    DisplayPath(const DisplayPath&) = delete;
    DisplayPath& operator=(const DisplayPath&) = delete;

    // Writes the geometry of the fill (or the line) into the render data.
    virtual void Update(RenderData& data, const Matrix& world) = 0;
    // Queues GPU updates of geometry kept on the GPU.
    virtual void UpdateResources(Renderer& renderer) = 0;
    virtual void Translate(Real dx, Real dy) = 0;
    virtual void GetSelfBounds(Rect& rect) const = 0;

    DisplayObject* GetObserver() const { return fObserver; }
    void SetObserver(DisplayObject* observer) { fObserver = observer; }

    const MLuaUserdataAdapter* GetAdapter() const { return fAdapter; }
    void SetAdapter(const MLuaUserdataAdapter* adapter) { fAdapter = adapter; }

    void PushProxy(lua_State* L);
    LuaUserdataProxy* GetProxy() const { return fProxy; }
    // Detaches the proxy and lets Lua collect it.
    void ReleaseProxy(LuaUserdataProxy* proxy);
    // Releases the Lua object that edits the geometry's vertex extension.
    void ReleaseExtensionProxy(Geometry* geometry);
    // Lua collected the proxy (the adapter's finalize notice).
    void DetachProxy() { fProxy = nullptr; }

    // Writes the cache into the geometry through the matrix: positions and
    // z (flag 1), texture coordinates with q = 1 (flag 2), indices from the
    // given array (flag 4). The geometry grows when it is too small.
    static void UpdateGeometry(Geometry& geometry, const VertexCache& cache, const Matrix& world,
                               uint32_t flags, const ArrayIndex* indices);

protected:
    // Hands a geometry to the observer's scene for deferred deletion, or
    // deletes it when there is no scene (it was never drawn).
    void QueueRelease(Geometry* geometry);

    // The z of vertex i: from the ZValuesKey array, through the polygon
    // index map when there is one; 0 where there is no value.
    static float ZValue(const VertexCache& cache, uint32_t i);

private:
    DisplayObject* fObserver;
    const MLuaUserdataAdapter* fAdapter;
    LuaUserdataProxy* fProxy;
};

} // namespace Kel

#endif
