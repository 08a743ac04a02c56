// The Lua property table of particle emitters: one process-wide instance that
// answers property reads and writes of their proxy tables. Keys it does not
// know go to the table it extends.
#ifndef KEL_DISPLAY_LUA_EMITTER_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_EMITTER_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaEmitterObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaEmitterObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaEmitterObjectProxyVTable() = default;
};

} // namespace Kel

#endif
