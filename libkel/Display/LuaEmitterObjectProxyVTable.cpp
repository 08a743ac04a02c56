#include "Display/LuaEmitterObjectProxyVTable.h"

#include "Display/LuaDisplayObjectProxyVTable.h"

namespace Kel {

const LuaEmitterObjectProxyVTable& LuaEmitterObjectProxyVTable::Constant()
{
    static const LuaEmitterObjectProxyVTable sTable;
    return sTable;
}

int LuaEmitterObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaEmitterObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaEmitterObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
