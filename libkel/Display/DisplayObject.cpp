/*
 * Holds a display object's property word and a registry reference to its Lua proxy table, through
 * which events are routed to the proxy's own dispatchEvent.
 */
#include "Display/DisplayObject.h"

#include "LuaContext.h"
#include "MEvent.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel
{


DisplayObject::DisplayObject()
:   fProperties(kDefaultProperties),
    fL(nullptr),
    fProxyRef(LUA_NOREF)
{
}

DisplayObject::DisplayObject(lua_State* L)
:   fProperties(kDefaultProperties),
    fL(L),
    fProxyRef(luaL_ref(L, LUA_REGISTRYINDEX))
{
}

DisplayObject::~DisplayObject()
{
    if (fL)
    {
        luaL_unref(fL, LUA_REGISTRYINDEX, fProxyRef);
    }
}

void DisplayObject::PushProxy(lua_State* L) const
{
    if (LUA_NOREF == fProxyRef)
    {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fProxyRef);
}

bool DisplayObject::DispatchEvent(lua_State* L, const MEvent& event) const
{
    PushProxy(L);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    // The stack becomes dispatchEvent, proxy, event; the event's target is set while the proxy
    // copy sits on top, and the call then passes two arguments.
    lua_getfield(L, -1, "dispatchEvent");
    lua_insert(L, -2); // dispatchEvent, proxy
    event.Push(L);
    PushProxy(L);
    lua_setfield(L, -2, "target");
    if (0 != LuaContext::DoCall(L, 2, 1))
    {
        lua_pop(L, 1);
        return true;
    }
    bool handled = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return handled;
}

} // namespace Kel
