// The Lua property table of native video objects: the native tables' behaviour
// with an identity of its own, which the video object methods check their
// object against.
#ifndef KEL_PLATFORM_LUA_VIDEO_OBJECT_PROXY_V_TABLE_H
#define KEL_PLATFORM_LUA_VIDEO_OBJECT_PROXY_V_TABLE_H

#include "Native/LuaPlatformDisplayObjectProxyVTable.h"

namespace Kel {

class LuaVideoObjectProxyVTable : public LuaPlatformDisplayObjectProxyVTable
{
public:
    static const LuaVideoObjectProxyVTable& Constant();

protected:
    LuaVideoObjectProxyVTable() = default;
};

} // namespace Kel

#endif
