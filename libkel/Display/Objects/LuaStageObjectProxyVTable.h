// The Lua property table of stages: setFocus, then everything a group
// answers.
#ifndef KEL_DISPLAY_LUA_STAGE_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_STAGE_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaStageObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaStageObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaStageObjectProxyVTable() = default;
};

} // namespace Kel

#endif
