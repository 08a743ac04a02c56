/*
 * Proxy table for display groups. ValueForKey and SetValueForKey forward unchanged to the display
 * object table from Parent. Insert pushes nothing and returns 0, and Remove pushes a single nil.
 */
#include "Display/LuaGroupObjectProxyVTable.h"

#include "Display/LuaDisplayObjectProxyVTable.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const LuaGroupObjectProxyVTable& LuaGroupObjectProxyVTable::Constant()
{
    // One shared instance, built on the first call.
    static const LuaGroupObjectProxyVTable sTable;
    return sTable;
}

int LuaGroupObjectProxyVTable::Insert(lua_State*, GroupObject*)
{
    return 0;
}

int LuaGroupObjectProxyVTable::Remove(lua_State* L, GroupObject*, int)
{
    // Returns 1 because exactly one value, nil, is left on the stack.
    lua_pushnil(L);
    return 1;
}

int LuaGroupObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaGroupObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaGroupObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
