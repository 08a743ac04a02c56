/*
 * Both mesh readers ignore their arguments: the mode is always triangles and initialization always
 * reports failure.
 */
#include "Display/ShapeAdapterMesh.h"

namespace Kel {

Geometry::Mode ShapeAdapterMesh::GetMeshMode(lua_State*, int)
{
    return Geometry::kTriangles;
}

bool ShapeAdapterMesh::InitializeMesh(lua_State*, int, MeshTesselator&, bool)
{
    return false;
}

} // namespace Kel
