// The property adapter of mesh paths, and the readers that fill a mesh from
// the options table of display.newMesh (Lua tables or memory buffers).
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_MESH_H
#define KEL_DISPLAY_SHAPE_ADAPTER_MESH_H

#include "Renderer/Geometry.h"

struct lua_State;

namespace Kel {

class MeshTesselator;

class ShapeAdapterMesh
{
public:
    // The options table's `mode` ("triangles" for anything unknown).
    static Geometry::Mode GetMeshMode(lua_State* L, int index);
    // Fills the mesh from the options table at index; false with fewer
    // than 3 vertices.
    static bool InitializeMesh(lua_State* L, int index, MeshTesselator& tesselator, bool hasZ);
};

} // namespace Kel

#endif
