// The property adapter of a shape's path, as Lua sees it through
// `object.path`. Each path kind has its own adapter singleton, derived from
// this one, which answers the keys every path has: its type name and the
// texture coordinates of its fill.
//
// The proxy's object is the path (a DisplayPath). When the proxy lets go of
// the path, the path forgets the proxy, so a later push makes a new one.
#ifndef KEL_DISPLAY_SHAPE_ADAPTER_H
#define KEL_DISPLAY_SHAPE_ADAPTER_H

#include "Lua/MLuaUserdataAdapter.h"

namespace Kel {

class ShapePath;

class ShapeAdapter : public MLuaUserdataAdapter
{
public:
    enum Type
    {
        kCircle = 0,
        kPolygon,
        kRect,
        kRoundedRect,
        kMesh,

        kNumTypes
    };

    // The name of a type; null above kMesh.
    static const char* StringForType(int type);

    // The shape path behind a path proxy, or null once the path is gone.
    static ShapePath* GetPath(const LuaUserdataProxy& proxy);
    // The shape path behind the path proxy at index, or null.
    static ShapePath* ToPath(lua_State* L, int index);

    // `type`, `textureBounds` and `textureVertices`.
    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;

    const char* GetTypeName() const { return fTypeName; }

protected:
    explicit ShapeAdapter(int type);
    ~ShapeAdapter() = default;

private:
    int BaseValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const;

    const char* fTypeName;
};

} // namespace Kel

#endif
