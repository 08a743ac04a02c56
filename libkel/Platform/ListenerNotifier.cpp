/*
 * Keeps one Lua listener as a registry reference and calls it with events. It calls either
 * directly on the runtime's thread, or later through a ListenerNotifierTask appended to the
 * runtime's scheduler. SetListener first drops any earlier reference. CleanupListener releases it
 * while the state lives. A non-persistent notifier drops its reference just before each call, so a
 * listener fires once.
 */
#include "Platform/ListenerNotifier.h"

#include "Runtime/LuaContext.h"
#include "Events/MEvent.h"
#include "Platform/ListenerNotifierTask.h"
#include "Runtime/Runtime.h"
#include "Runtime/Scheduler.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

ListenerNotifier::ListenerNotifier(const LuaStateHandle& handle, bool persistent)
:   fHandle(handle),
    fListener(kNoListener),
    fPersistent(persistent)
{
}

ListenerNotifier::~ListenerNotifier()
{
    CleanupListener();
}

lua_State* ListenerNotifier::GetLuaState() const
{
    return fHandle.IsValid() ? fHandle.state : nullptr;
}

void ListenerNotifier::CleanupListener()
{
    if (HasListener())
    {
        if (lua_State* L = GetLuaState())
        {
            luaL_unref(L, LUA_REGISTRYINDEX, fListener);
        }
        // Reset even when the state is gone, so HasListener turns false either way.
        fListener = kNoListener;
    }
}

void ListenerNotifier::SetListener(int stackIndex)
{
    CleanupListener();
    lua_State* L = GetLuaState();
    // Any other value, nil included, leaves the notifier with no listener, since the old one is
    // already released.
    if (L && (lua_isfunction(L, stackIndex) || lua_istable(L, stackIndex)))
    {
        lua_pushvalue(L, stackIndex);
        fListener = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

void ListenerNotifier::CallListener(const char* eventName, const MEvent& event)
{
    lua_State* L = GetLuaState();
    if (!L || !HasListener())
    {
        return;
    }

    // Every path restores this top, dropping the listener, any field, the event and call
    // leftovers.
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, fListener);
    int nargs = 0;
    if (lua_isfunction(L, -1))
    {
        nargs = 1;
    }
    else if (lua_istable(L, -1))
    {
        // listener[eventName](listener, event); a missing field fails in the
        // protected call below and is reported like any listener error.
        lua_getfield(L, -1, eventName);
        // The stack now holds the field and then the table, so the table becomes the first
        // argument.
        lua_insert(L, -2);
        nargs = 2;
    }

    if (!fPersistent)
    {
        CleanupListener(); // the pushed value keeps it alive for the call
    }

    // A reference that holds neither a function nor a table leaves nargs 0, and nothing is called.
    if (nargs > 0)
    {
        // The event table goes last, as the final argument.
        event.Push(L);
        LuaContext::DoCall(L, nargs, 0);
    }
    lua_settop(L, top);
}

void ListenerNotifier::ScheduleDispatch(MEvent* event)
{
    if (!event)
    {
        return;
    }
    if (!HasListener())
    {
        delete event;
        return;
    }
    // kNoListener makes the task call the notifier's own listener when it runs.
    ScheduleDispatch(event, kNoListener);
}

void ListenerNotifier::ScheduleDispatch(MEvent* event, int listenerRef)
{
    if (!event)
    {
        return;
    }
    lua_State* L = GetLuaState();
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    if (!runtime)
    {
        delete event;
        return;
    }
    // Append deletes the task (and with it the event) when the scheduler has
    // already closed.
    runtime->GetScheduler().Append(new ListenerNotifierTask(*this, event, listenerRef));
}

} // namespace Kel
