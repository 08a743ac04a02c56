// The Lua property table of native web views: the native tables' behaviour
// with an identity of its own, which the web view methods check their
// object against.
#ifndef KEL_PLATFORM_LUA_WEB_VIEW_OBJECT_PROXY_V_TABLE_H
#define KEL_PLATFORM_LUA_WEB_VIEW_OBJECT_PROXY_V_TABLE_H

#include "Native/LuaPlatformDisplayObjectProxyVTable.h"

namespace Kel {

class LuaWebViewObjectProxyVTable : public LuaPlatformDisplayObjectProxyVTable
{
public:
    static const LuaWebViewObjectProxyVTable& Constant();

protected:
    LuaWebViewObjectProxyVTable() = default;
};

} // namespace Kel

#endif
