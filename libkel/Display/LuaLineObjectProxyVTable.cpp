#include "Display/LuaLineObjectProxyVTable.h"

#include "Display/LuaDisplayObjectProxyVTable.h"

namespace Kel {

const LuaLineObjectProxyVTable& LuaLineObjectProxyVTable::Constant()
{
    static const LuaLineObjectProxyVTable sTable;
    return sTable;
}

int LuaLineObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaLineObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaLineObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
