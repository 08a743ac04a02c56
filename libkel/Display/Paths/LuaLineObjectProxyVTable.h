// The Lua property table of lines: one process-wide instance that
// answers property reads and writes of their proxy tables. Keys it does not
// know go to the table it extends.
#ifndef KEL_DISPLAY_LUA_LINE_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_LINE_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaLineObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaLineObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaLineObjectProxyVTable() = default;
};

} // namespace Kel

#endif
