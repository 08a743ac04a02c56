// The Lua property table of shapes, rectangles and images: one process-wide instance that
// answers property reads and writes of their proxy tables. Keys it does not
// know go to the table it extends.
#ifndef KEL_DISPLAY_LUA_SHAPE_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_SHAPE_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class DisplayObject;
class Paint;

class LuaShapeObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaShapeObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;
    // No fast key is one of this table's own: the parent's table answers them.
    const LuaProxyVTable* FastTable() const override;

    // Whether paint is the fill of a shape-like object (never for lines,
    // whose one paint is their stroke). The paint adapters use it to pick
    // the geometry whose vertex extension a paint's effect sees.
    static bool IsFillPaint(const DisplayObject& object, const Paint* paint);

protected:
    LuaShapeObjectProxyVTable() = default;
};

} // namespace Kel

#endif
