/*
 * Keeps a Lua value alive in its state's registry for as long as the resource exists, and calls
 * that value as an event listener. The constructor copies the value into a registry reference, and
 * the destructor releases that reference only while the handle reports the state alive.
 * PushListenerAndEvent lays out the callee and its arguments on the stack.
 * DispatchEventWithResults then runs that layout in a protected call, inside the runtime's guard
 * when the state belongs to a runtime.
 */
#include "Runtime/LuaResource.h"

#include "Runtime/LuaContext.h"
#include "Events/MEvent.h"
#include "Runtime/Runtime.h"
#include "Runtime/RuntimeGuard.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

LuaResource::LuaResource(const LuaStateHandle& handle, int index)
:   fHandle(handle),
    fReference(-2)
{
    // Either a dead state or the index -2 leaves fReference at -2, which the destructor and both
    // dispatch methods treat as having no reference.
    if (fHandle.IsValid() && -2 != index)
    {
        // The value is copied first because luaL_ref pops what it references; this way the
        // original stays at index.
        lua_pushvalue(fHandle.state, index);
        fReference = luaL_ref(fHandle.state, LUA_REGISTRYINDEX);
    }
}

LuaResource::~LuaResource()
{
    if (-2 != fReference && fHandle.IsValid())
    {
        luaL_unref(fHandle.state, LUA_REGISTRYINDEX, fReference);
    }
}

lua_State* LuaResource::GetLuaState() const
{
    return fHandle.IsValid() ? fHandle.state : nullptr;
}

int LuaResource::PushListenerAndEvent(const MEvent& event) const
{
    lua_State* L = GetLuaState();
    if (!L)
    {
        return 0;
    }
    const char* name = event.Name();
    if (-2 == fReference)
    {
        return 0;
    }

    // A function listener gets the event alone (n = 1). For a table, lua_getfield pushes the
    // method and lua_insert moves it below the table, so the stack reads method, table (as self),
    // event (n = 2).
    int n = 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, fReference);
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, name);
        lua_insert(L, -2);
        n = 2;
    }
    event.Push(L);
    return n;
}

int LuaResource::DispatchEventWithResults(const MEvent& event, int nresults) const
{
    const int n = PushListenerAndEvent(event);
    if (n < 1)
    {
        return 0;
    }
    lua_State* L = fHandle.state;
    int status;
    if (Runtime* runtime = LuaContext::GetRuntime(L))
    {
        RuntimeGuard guard(*runtime);
        status = LuaContext::DoCall(L, n, nresults);
    }
    else
    {
        status = LuaContext::DoCall(L, n, nresults);
    }
    // On failure, only the error value sits where the results would be.
    if (0 != status)
    {
        lua_pop(L, 1); // the error value; the handler reported it
    }
    return status;
}

} // namespace Kel
