/*
 * Provides the Lua property table for sprite objects as one static instance built on first use. It
 * defines no keys of its own: reads and writes both go to the shape object table that Parent
 * returns.
 */
#include "Display/LuaSpriteObjectProxyVTable.h"

#include "Display/LuaShapeObjectProxyVTable.h"

namespace Kel {

const LuaSpriteObjectProxyVTable& LuaSpriteObjectProxyVTable::Constant()
{
    static const LuaSpriteObjectProxyVTable sTable;
    return sTable;
}

int LuaSpriteObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaSpriteObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaSpriteObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

} // namespace Kel
