// The property adapter of mesh paths, and the readers that fill a mesh from
// the options table of display.newMesh (Lua tables or memory buffers).
//
// A mesh path's proxy carries the methods that edit the mesh in place
// (setVertex, getVertex, setUV, getUV, getVertexOffset, update,
// getLowestIndex); none of them changes the number of vertices, texture
// coordinates or indices.
//
// Memory buffers: a value is either a memory object itself (read from its
// first byte, one value per element size) or a table { buffer = memory
// object, count =, stride =, offset = } (bytes). Misfitting descriptions are
// reported as warnings and read nothing; descriptions that could only read
// outside the buffer (negative numbers, sizes beyond any address) are
// argument errors.
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_MESH_H
#define KEL_DISPLAY_SHAPE_ADAPTER_MESH_H

#include "Display/Paths/ShapeAdapter.h"
#include "Renderer/Geometry.h"

#include <cstddef>
#include <cstdint>

struct lua_State;

namespace Kel {

class MeshTesselator;

class ShapeAdapterMesh : public ShapeAdapter
{
public:
    static constexpr size_t kNoMaximum = ~size_t(0);
    // More values than any mesh can use; a buffer description asking for
    // more is refused rather than allocated.
    static constexpr size_t kMaxValues = size_t(1) << 24;

    static const ShapeAdapterMesh& Constant();

    // The options table's `mode` ("triangles" for anything unknown).
    static Geometry::Mode GetMeshMode(lua_State* L, int index);
    // Fills the mesh from the options table at index; false with fewer
    // than 3 vertices. Indices that name no vertex raise an argument error
    // on the argument at index.
    static bool InitializeMesh(lua_State* L, int index, MeshTesselator& tesselator, bool hasZ);

    // The memory-buffer reader for the value on top of the stack: a pointer
    // to the value at the first element, the number of values (at most
    // maxCount) and the byte stride between them; null with count 0 when
    // there is no buffer or the description does not fit (a warning says
    // why). Argument errors name argIndex (0: a plain error). The value on
    // top stays, except that a buffer table whose bytes are answered gives
    // its place to its memory object: the bytes live as long as that slot.
    static const uint8_t* GetBufferValues(lua_State* L, size_t elementSize, size_t firstElement,
                                          size_t& count, size_t& stride,
                                          size_t maxCount = kNoMaximum, int argIndex = 0);

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    const StringHash* GetHash(lua_State* L) const override;

    // The mesh methods; argument 1 is the path's proxy.
    static int setVertex(lua_State* L);
    static int getVertex(lua_State* L);
    static int setUV(lua_State* L);
    static int getUV(lua_State* L);
    static int getVertexOffset(lua_State* L);
    static int update(lua_State* L);
    static int getLowestIndex(lua_State* L);

private:
    ShapeAdapterMesh();
};

} // namespace Kel

#endif
