/*
 * Provides the Lua property table for stage objects as one static instance built on first use. It
 * defines no keys of its own: reads and writes both go to the group object table that Parent
 * returns.
 */
#include "Display/LuaStageObjectProxyVTable.h"

#include "Display/LuaGroupObjectProxyVTable.h"

namespace Kel {

const LuaStageObjectProxyVTable& LuaStageObjectProxyVTable::Constant()
{
    static const LuaStageObjectProxyVTable sTable;
    return sTable;
}

int LuaStageObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaStageObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaStageObjectProxyVTable::Parent() const
{
    return LuaGroupObjectProxyVTable::Constant();
}

} // namespace Kel
