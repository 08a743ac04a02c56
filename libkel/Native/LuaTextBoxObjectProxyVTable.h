// The Lua property table of native text boxes: the native tables' behaviour
// with an identity of its own, which the text boxe methods check their
// object against.
#ifndef KEL_PLATFORM_LUA_TEXT_BOX_OBJECT_PROXY_V_TABLE_H
#define KEL_PLATFORM_LUA_TEXT_BOX_OBJECT_PROXY_V_TABLE_H

#include "Native/LuaPlatformDisplayObjectProxyVTable.h"

namespace Kel {

class LuaTextBoxObjectProxyVTable : public LuaPlatformDisplayObjectProxyVTable
{
public:
    static const LuaTextBoxObjectProxyVTable& Constant();

protected:
    LuaTextBoxObjectProxyVTable() = default;
};

} // namespace Kel

#endif
