#include "Display/LuaGroupObjectProxyVTable.h"

#include "Display/LuaDisplayObjectProxyVTable.h"

namespace Kel {

const LuaGroupObjectProxyVTable& LuaGroupObjectProxyVTable::Constant()
{
    static const LuaGroupObjectProxyVTable sTable;
    return sTable;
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
