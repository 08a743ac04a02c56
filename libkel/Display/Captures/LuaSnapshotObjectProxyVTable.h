// The Lua property table of snapshots: the inner groups (group, canvas),
// invalidate, the texture's filter and wrap modes, the clear colour and the
// canvas mode; every other key is the shape table's. One key list serves
// reading and writing; group, invalidate and canvas are read-only (a write
// logs a warning and changes nothing).
#ifndef KEL_DISPLAY_LUA_SNAPSHOT_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_SNAPSHOT_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaSnapshotObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaSnapshotObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaSnapshotObjectProxyVTable() = default;
};

} // namespace Kel

#endif
