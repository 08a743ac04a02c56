// The Lua property table of sprites: one process-wide instance that
// answers property reads and writes of their proxy tables. Keys it does not
// know go to the table it extends.
#ifndef KEL_DISPLAY_LUA_SPRITE_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_SPRITE_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaSpriteObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaSpriteObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;
    // No fast key is one of this table's own: the parent's table answers them.
    const LuaProxyVTable* FastTable() const override;

protected:
    LuaSpriteObjectProxyVTable() = default;
};

} // namespace Kel

#endif
