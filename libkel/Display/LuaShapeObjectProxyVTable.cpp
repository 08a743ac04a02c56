#include "Display/LuaShapeObjectProxyVTable.h"

#include "Display/LuaDisplayObjectProxyVTable.h"

namespace Kel {

const LuaShapeObjectProxyVTable& LuaShapeObjectProxyVTable::Constant()
{
    static const LuaShapeObjectProxyVTable sTable;
    return sTable;
}

int LuaShapeObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaShapeObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaShapeObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
