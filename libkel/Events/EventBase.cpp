/*
 * Creates the base event table and delivers events to Runtime:dispatchEvent through a C function
 * that is cached per state and run in a protected call. DispatchToRuntime pushes the dispatcher
 * and the event as a light userdata. The dispatcher then looks up Runtime and its dispatchEvent
 * and pushes the event table, so a failed lookup becomes a Lua error caught by the protected call.
 * The setters all write into the table on top of the stack and leave the stack height unchanged.
 */
#include "Events/EventBase.h"

#include "Lua/Lua.h"
#include "Runtime/LuaContext.h"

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

// Argument: the event as a light userdata. Runs protected.
int CallRuntimeDispatchEvent(lua_State* L)
{
    // Points to the caller's event, which stays alive until DispatchToRuntime returns.
    const MEvent* event = static_cast<const MEvent*>(lua_touserdata(L, 1));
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
    // Putting Runtime after the function makes it the first argument, as a method call needs.
    lua_insert(L, -2); // dispatchEvent, Runtime
    // base is the slot below dispatchEvent, so the count returned covers every value the call
    // leaves. With the userdata, the function and Runtime at 1..3, base is 1.
    int base = lua_gettop(L) - 2;
    int n = event->Push(L);
    // n + 1 counts Runtime plus the event's values. All results are passed back to the protected
    // call made by DispatchToRuntime.
    lua_call(L, n + 1, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// The function above, made once per state: a dispatch then allocates nothing
// but the event table.
const char kDispatcherKey = 0;

// Fetches the dispatcher from the registry, keyed by the address of kDispatcherKey, and creates
// and stores it on first use. Either way one function is left on the stack.
void PushRuntimeDispatcher(lua_State* L)
{
    void* key = const_cast<char*>(&kDispatcherKey);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1))
    {
        lua_pop(L, 1);
        lua_pushcfunction(L, CallRuntimeDispatchEvent);
        lua_pushlightuserdata(L, key);
        // The copy is stored, and the original stays on top for the caller.
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

} // namespace

int EventBase::DispatchToRuntime(lua_State* L, const MEvent& event, int nresults)
{
    // A negative count, such as LUA_MULTRET, is clamped to 0 so the stack ends at a known height.
    if (nresults < 0)
    {
        nresults = 0;
    }
    PushRuntimeDispatcher(L);
    // The event's address is valid only during this call, since events are destroyed after
    // delivery.
    lua_pushlightuserdata(L, const_cast<MEvent*>(&event));
    int status = LuaContext::DoCall(L, 1, nresults);
    if (status != 0)
    {
        // Popping the single error value first means the stack ends exactly nresults above its
        // starting height, as it does on success.
        lua_pop(L, 1); // the error value, already reported
        for (int i = 0; i < nresults; ++i)
        {
            lua_pushnil(L);
        }
    }
    return status;
}

void EventBase::SetString(lua_State* L, const char* field, const char* value)
{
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
    // Values that are negative or at least count set nothing. A null name within range is also
    // skipped by SetString.
    if (value >= 0 && value < count)
    {
        SetString(L, field, names[value]);
    }
}

} // namespace Kel
