#include "Native/LuaPlatformDisplayObjectProxyVTable.h"

#include "Display/Objects/LuaDisplayObjectProxyVTable.h"
#include "Lua/LuaArgs.h"
#include "Native/PlatformDisplayObject.h"

#include <cstring>

extern "C" {
#include "lua.h"
}

namespace Kel {

namespace {

PlatformDisplayObject& ToNative(const MLuaProxyable& object)
{
    // Only native objects carry these tables.
    return const_cast<PlatformDisplayObject&>(
        static_cast<const PlatformDisplayObject&>(static_cast<const DisplayObject&>(object)));
}

} // namespace

const LuaPlatformDisplayObjectProxyVTable& LuaPlatformDisplayObjectProxyVTable::Constant()
{
    static const LuaPlatformDisplayObjectProxyVTable sTable;
    return sTable;
}

bool LuaPlatformDisplayObjectProxyVTable::IsNativeTable(const LuaProxyVTable* table)
{
    // Every kind's table extends the display object table directly and
    // derives from this class.
    return nullptr != dynamic_cast<const LuaPlatformDisplayObjectProxyVTable*>(table);
}

int LuaPlatformDisplayObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char* key,
                                                     bool dumping) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return KEL_LUA_RESULTS(0);
    }
    PlatformDisplayObject& native = ToNative(object);
    int pushed = native.ValueForKey(L, key);
    if (pushed <= 0)
    {
        pushed = Parent().ValueForKey(L, object, key, dumping);
    }
    if (pushed > 0)
    {
        if (0 == std::strcmp(key, "_properties") && LUA_TSTRING == lua_type(L, -1))
        {
            lua_pushfstring(L, "{ %s }", lua_tostring(L, -1));
            lua_remove(L, -2);
        }
        return KEL_LUA_RESULTS(pushed);
    }
    const bool get = 0 == std::strcmp(key, "getNativeProperty");
    if (get || 0 == std::strcmp(key, "setNativeProperty"))
    {
        // The closure holds the proxy table, not the object: once the object
        // is gone the table is stripped, and a call finds no object instead
        // of freed memory.
        LuaDisplayObjectProxyVTable::PushObject(L, native);
        lua_pushcclosure(L, get ? PlatformDisplayObject::getNativeProperty : PlatformDisplayObject::setNativeProperty,
                         1);
        return KEL_LUA_RESULTS(1);
    }
    return KEL_LUA_RESULTS(0);
}

bool LuaPlatformDisplayObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char* key,
                                                         int valueIndex) const
{
    KEL_LUA_ENTRY(L);
    if (!key)
    {
        return false;
    }
    if (ToNative(object).SetValueForKey(L, key, valueIndex))
    {
        return true;
    }
    return Parent().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaPlatformDisplayObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Constant();
}

} // namespace Kel
