/*
 * Adds the error fields after the base table fields.
 */
#include "Events/ErrorEventBase.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

int ErrorEventBase::Push(lua_State* L) const
{
    EventBase::Push(L);
    // The code is pushed only together with a message, so a code set with a null message never
    // reaches Lua.
    if (fErrorMessage)
    {
        lua_pushstring(L, fErrorMessage);
        lua_setfield(L, -2, "errorMessage");
        lua_pushinteger(L, fErrorCode);
        lua_setfield(L, -2, "errorCode");
    }
    return 1;
}

} // namespace Kel
