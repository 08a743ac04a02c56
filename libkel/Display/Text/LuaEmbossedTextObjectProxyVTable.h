// The Lua property table of embossed text objects: one process-wide instance that
// answers property reads and writes of their proxy tables. Keys it does not
// know go to the table it extends.
#ifndef KEL_DISPLAY_LUA_EMBOSSED_TEXT_OBJECT_PROXY_V_TABLE_H
#define KEL_DISPLAY_LUA_EMBOSSED_TEXT_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaEmbossedTextObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaEmbossedTextObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;

protected:
    LuaEmbossedTextObjectProxyVTable() = default;
};

} // namespace Kel

#endif
