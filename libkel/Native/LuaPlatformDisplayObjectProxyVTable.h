// The Lua property table shared by the native display objects (views of the
// host laid over the scene): a key goes first to the native object itself,
// then to the display object table; "getNativeProperty" and
// "setNativeProperty" hand out closures that pass keys on to the host's
// view. The kinds of native object (text field, text box, map, web view,
// video) each have a table of their own that adds only its identity, so
// that a method can check that its object is of the kind it serves.
#ifndef KEL_PLATFORM_LUA_PLATFORM_DISPLAY_OBJECT_PROXY_V_TABLE_H
#define KEL_PLATFORM_LUA_PLATFORM_DISPLAY_OBJECT_PROXY_V_TABLE_H

#include "Lua/LuaProxyVTable.h"

namespace Kel {

class LuaPlatformDisplayObjectProxyVTable : public LuaProxyVTable
{
public:
    static const LuaPlatformDisplayObjectProxyVTable& Constant();

    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key, bool dumping) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key, int valueIndex) const override;
    // The display object table.
    const LuaProxyVTable& Parent() const override;

    // Whether table is this table or one of the kinds' tables.
    static bool IsNativeTable(const LuaProxyVTable* table);

protected:
    LuaPlatformDisplayObjectProxyVTable() = default;
};

} // namespace Kel

#endif
