/*
 * Takes a registry reference to the value on top of the stack when it is built, pushes that value
 * back on request, and releases the reference when it is destroyed.
 */
#include "Stub/StubUserdataWrapper.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

UserdataWrapper::UserdataWrapper(lua_State* L)
:   fL(L),
    fRef(luaL_ref(L, LUA_REGISTRYINDEX))
{
}

UserdataWrapper::~UserdataWrapper()
{
    luaL_unref(fL, LUA_REGISTRYINDEX, fRef);
}

void UserdataWrapper::Push() const
{
    lua_rawgeti(fL, LUA_REGISTRYINDEX, fRef);
}

} // namespace Kel
