#include "Display/LuaSnapshotObjectProxyVTable.h"

#include "Display/LuaShapeObjectProxyVTable.h"

namespace Kel {

const LuaSnapshotObjectProxyVTable& LuaSnapshotObjectProxyVTable::Constant()
{
    static const LuaSnapshotObjectProxyVTable sTable;
    return sTable;
}

int LuaSnapshotObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const
{
    return Parent().ValueForKey(L, object, key, dumping);
}

bool LuaSnapshotObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const
{
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaSnapshotObjectProxyVTable::Parent() const
{
    return LuaShapeObjectProxyVTable::Constant();
}

} // namespace Kel
