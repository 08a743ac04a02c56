// The Lua property table of native text fields: the native tables' behaviour
// with an identity of its own, which the text field methods check their
// object against.
#ifndef KEL_PLATFORM_LUA_TEXT_FIELD_OBJECT_PROXY_V_TABLE_H
#define KEL_PLATFORM_LUA_TEXT_FIELD_OBJECT_PROXY_V_TABLE_H

#include "Native/LuaPlatformDisplayObjectProxyVTable.h"

namespace Kel {

class LuaTextFieldObjectProxyVTable : public LuaPlatformDisplayObjectProxyVTable
{
public:
    static const LuaTextFieldObjectProxyVTable& Constant();

protected:
    LuaTextFieldObjectProxyVTable() = default;
};

} // namespace Kel

#endif
