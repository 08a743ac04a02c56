/*
 * Gives events their shared Lua plumbing. Push makes the event table, Dispatch sends it to the Lua
 * Runtime object, and the Set helpers write fields into the table at the stack top.
 * DispatchToRuntime runs delivery as a closure through LuaContext::DoCall. That way a missing or
 * non-function Runtime.dispatchEvent raises a Lua error inside the protected call, and the caller
 * sees only a status.
 */
#include "EventBase.h"

#include "Lua.h"
#include "LuaContext.h"

extern "C" {
#include "lauxlib.h"
}

namespace Kel {

int EventBase::Push(lua_State* L) const
{
    Lua::NewEvent(L, Name());
    return 1;
}

void EventBase::Dispatch(lua_State* L, Runtime&) const
{
    DispatchToRuntime(L, *this, 0);
}

namespace {

// Upvalue: the event as a light userdata. Runs protected.
int CallRuntimeDispatchEvent(lua_State* L)
{
    const MEvent* event = static_cast<const MEvent*>(lua_touserdata(L, lua_upvalueindex(1)));
    Lua::PushRuntime(L);
    if (!lua_istable(L, -1))
    {
        return luaL_error(L, "'Runtime' is not a table but a %s value: the '%s' event cannot be delivered",
                          luaL_typename(L, -1), event->Name());
    }
    lua_getfield(L, -1, "dispatchEvent");
    if (!lua_isfunction(L, -1))
    {
        return luaL_error(L, "'Runtime.dispatchEvent' is not a function but a %s value: the '%s' event cannot be delivered",
                          luaL_typename(L, -1), event->Name());
    }
    // Moves the function below the Runtime table, so that Runtime becomes its first argument, as
    // in a method call.
    lua_insert(L, -2); // dispatchEvent, Runtime
    // base is the slot just under dispatchEvent, so the count returned is every value the call
    // left.
    int base = lua_gettop(L) - 2;
    int n = event->Push(L);
    // For example, an event that pushes one table calls dispatchEvent(Runtime, event) with 2
    // arguments.
    lua_call(L, n + 1, LUA_MULTRET);
    return lua_gettop(L) - base;
}

} // namespace

int EventBase::DispatchToRuntime(lua_State* L, const MEvent& event, int nresults)
{
    // Negative counts, LUA_MULTRET included, become 0, which also bounds the nil padding below.
    if (nresults < 0)
    {
        nresults = 0;
    }
    // The event is only borrowed: the light userdata is used just for the length of this call.
    lua_pushlightuserdata(L, const_cast<MEvent*>(&event));
    lua_pushcclosure(L, CallRuntimeDispatchEvent, 1);
    int status = LuaContext::DoCall(L, 0, nresults);
    if (status != 0)
    {
        lua_pop(L, 1); // the error value, already reported
        // On failure, nils stand in for the results, so callers find nresults values whether or
        // not the call succeeded.
        for (int i = 0; i < nresults; ++i)
        {
            lua_pushnil(L);
        }
    }
    return status;
}

void EventBase::SetString(lua_State* L, const char* field, const char* value)
{
    // A null value leaves the field unset instead of writing nil.
    if (value)
    {
        lua_pushstring(L, value);
        lua_setfield(L, -2, field);
    }
}

void EventBase::SetNumber(lua_State* L, const char* field, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, field);
}

void EventBase::SetInteger(lua_State* L, const char* field, int value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, field);
}

void EventBase::SetBoolean(lua_State* L, const char* field, bool value)
{
    lua_pushboolean(L, value);
    lua_setfield(L, -2, field);
}

void EventBase::SetEnum(lua_State* L, const char* field, int value, const char* const names[], int count)
{
    // Out-of-range values, negatives included, leave the field unset.
    if (value >= 0 && value < count)
    {
        SetString(L, field, names[value]);
    }
}

} // namespace Kel
