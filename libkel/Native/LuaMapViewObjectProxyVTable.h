// The Lua property table of native map views: the native tables' behaviour
// with an identity of its own, which the map view methods check their
// object against.
#ifndef KEL_PLATFORM_LUA_MAP_VIEW_OBJECT_PROXY_V_TABLE_H
#define KEL_PLATFORM_LUA_MAP_VIEW_OBJECT_PROXY_V_TABLE_H

#include "Native/LuaPlatformDisplayObjectProxyVTable.h"

namespace Kel {

class LuaMapViewObjectProxyVTable : public LuaPlatformDisplayObjectProxyVTable
{
public:
    static const LuaMapViewObjectProxyVTable& Constant();

protected:
    LuaMapViewObjectProxyVTable() = default;
};

} // namespace Kel

#endif
