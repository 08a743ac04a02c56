/*
 * Answers the keys common to all shape path proxies in Lua: the type name, and the fill's texture
 * coordinates as a flat list or as their bounds. Subclass adapters fall back to ValueForKey for
 * keys they do not know. Writes are refused, and a finalized proxy is detached from its path.
 */
#include "Display/Paths/ShapeAdapter.h"

#include "Core/Rect.h"
#include "Display/Paths/ShapePath.h"
#include "Lua/LuaStackGuard.h"
#include "Lua/LuaUserdataProxy.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

const char* ShapeAdapter::StringForType(int type)
{
    static const char* const kNames[kNumTypes] = { "circle", "polygon", "rect", "roundedRect", "mesh" };
    // Negative or out-of-range types give null, and `type` then answers nothing.
    return (type >= 0 && type < kNumTypes) ? kNames[type] : nullptr;
}

ShapeAdapter::ShapeAdapter(int type)
:   fTypeName(StringForType(type))
{
}

ShapePath* ShapeAdapter::GetPath(const LuaUserdataProxy& proxy)
{
    // Only shape paths are given these adapters; the proxy holds the path
    // as a DisplayPath.
    DisplayPath* path = static_cast<DisplayPath*>(proxy.GetObject());
    return static_cast<ShapePath*>(path);
}

ShapePath* ShapeAdapter::ToPath(lua_State* L, int index)
{
    const LuaUserdataProxy* proxy = LuaUserdataProxy::ToProxy(L, index);
    // A null proxy gives null, and the adapter check keeps proxies of other kinds from being cast
    // to a shape path.
    if (!proxy || !dynamic_cast<const ShapeAdapter*>(proxy->GetAdapter()))
    {
        return nullptr;
    }
    return GetPath(*proxy);
}

int ShapeAdapter::ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    KEL_LUA_ENTRY(L);
    // Runs under the Lua entry and result macros, so subclasses can call it for keys they do not
    // know.
    return KEL_LUA_RESULTS(BaseValueForKey(proxy, L, key));
}

int ShapeAdapter::BaseValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const
{
    if (!key)
    {
        return 0;
    }
    if (0 == strcmp(key, "type"))
    {
        if (!fTypeName)
        {
            return 0;
        }
        lua_pushstring(L, fTypeName);
        return 1;
    }
    // Any other key gives no results.
    const bool bounds = 0 == strcmp(key, "textureBounds");
    if (!bounds && 0 != strcmp(key, "textureVertices"))
    {
        return 0;
    }
    ShapePath* path = GetPath(proxy);
    if (!path || !path->GetTesselator())
    {
        return 0;
    }
    // The scratch array uses the allocator of the path's fill indices.
    ArrayPoint texCoords(path->GetFillIndices().GetAllocator());
    path->GetTextureVertices(texCoords);
    if (bounds)
    {
        Rect extents;
        ShapePath::GetTextureExtents(texCoords, extents);
        // An empty extent is reported as all zeros.
        const bool empty = extents.IsEmpty();
        lua_createtable(L, 0, 4);
        lua_pushnumber(L, empty ? 0 : extents.xMin);
        lua_setfield(L, -2, "uMin");
        lua_pushnumber(L, empty ? 0 : extents.yMin);
        lua_setfield(L, -2, "vMin");
        lua_pushnumber(L, empty ? 0 : extents.xMax);
        lua_setfield(L, -2, "uMax");
        lua_pushnumber(L, empty ? 0 : extents.yMax);
        lua_setfield(L, -2, "vMax");
        return 1;
    }
    const int32_t n = texCoords.Length();
    // The list is flat and 1-based: u1, v1, u2, v2 and so on.
    lua_createtable(L, n * 2, 0);
    for (int32_t i = 0; i < n; ++i)
    {
        lua_pushnumber(L, texCoords[i].x);
        lua_rawseti(L, -2, 2 * i + 1);
        lua_pushnumber(L, texCoords[i].y);
        lua_rawseti(L, -2, 2 * i + 2);
    }
    return 1;
}

bool ShapeAdapter::SetValueForKey(LuaUserdataProxy&, lua_State* L, const char*, int) const
{
    // type, textureBounds and textureVertices are read-only.
    KEL_LUA_ENTRY(L);
    // Always false, for every key.
    return false;
}

void ShapeAdapter::WillFinalize(LuaUserdataProxy& proxy) const
{
    // Also reached from the path's own destructor: touch only the
    // DisplayPath part, which is still whole.
    DisplayPath* path = static_cast<DisplayPath*>(proxy.GetObject());
    // Only the proxy the path still holds is detached, so finalizing an older proxy leaves a newer
    // one in place.
    if (path && path->GetProxy() == &proxy)
    {
        path->DetachProxy();
    }
}

} // namespace Kel
