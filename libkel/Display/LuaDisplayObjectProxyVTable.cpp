#include "Display/LuaDisplayObjectProxyVTable.h"

namespace Kel {

const LuaDisplayObjectProxyVTable& LuaDisplayObjectProxyVTable::Constant()
{
    static const LuaDisplayObjectProxyVTable sTable;
    return sTable;
}

int LuaDisplayObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    (void)L; (void)object; (void)key; (void)dumping;
    return 0;
}

bool LuaDisplayObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    (void)L; (void)object; (void)key; (void)valueIndex;
    return false;
}

const LuaProxyVTable& LuaDisplayObjectProxyVTable::Parent() const
{
    return *this;
}

} // namespace Kel
