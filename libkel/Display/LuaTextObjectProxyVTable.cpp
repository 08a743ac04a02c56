/*
 * Provides the Lua property table for text objects as one static instance built on first use. It
 * defines no keys of its own: reads and writes both go to the shape object table that Parent
 * returns.
 */
#include "Display/LuaTextObjectProxyVTable.h"

#include "Display/LuaShapeObjectProxyVTable.h"

namespace Kel {

const LuaTextObjectProxyVTable& LuaTextObjectProxyVTable::Constant()
{
    static const LuaTextObjectProxyVTable sTable;
    return sTable;
}

int LuaTextObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaTextObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaTextObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

} // namespace Kel
