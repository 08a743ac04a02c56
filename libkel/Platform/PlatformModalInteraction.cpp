/*
 * Tracks one session of modal native UI: BeginSession suspends the runtime unless kDoNotSuspend is
 * set, and DidDismiss calls the listener with a completion event, then ends the session, resuming
 * that runtime and dropping the listener.
 */
#include "Platform/PlatformModalInteraction.h"

#include "Events/CompletionEvent.h"
#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

PlatformModalInteraction::PlatformModalInteraction(const LuaStateHandle& handle)
:   ListenerNotifier(handle, false),
    fRuntime(nullptr),
    fProperties(0)
{
}

PlatformModalInteraction::~PlatformModalInteraction() = default;

void PlatformModalInteraction::SetProperty(int mask, bool on)
{
    // SetProperty(kDoNotSuspend, true), for example, sets the top bit and leaves the other bits as
    // they were.
    fProperties = on ? (fProperties | mask) : (fProperties & ~mask);
}

void PlatformModalInteraction::BeginSession(Runtime& runtime)
{
    if (!IsProperty(kDoNotSuspend))
    {
        runtime.Suspend(true);
    }
    fRuntime = &runtime;
}

void PlatformModalInteraction::EndSession()
{
    // With no session, fRuntime is null and nothing is resumed.
    if (!IsProperty(kDoNotSuspend) && fRuntime)
    {
        fRuntime->Resume(true);
    }
    fRuntime = nullptr;
    CleanupListener();
}

void PlatformModalInteraction::DidDismiss(FillRoutine fill, void* data)
{
    lua_State* L = GetLuaState();
    if (L && HasListener())
    {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, GetListener());
        int nargs = 0;
        if (lua_isfunction(L, -1))
        {
            nargs = 1;
        }
        else if (lua_istable(L, -1))
        {
            lua_getfield(L, -1, CompletionEvent::kName);
            lua_insert(L, -2);
            nargs = 2;
        }
        if (nargs > 0)
        {
            CleanupListener(); // the pushed value keeps it alive for the call
            CompletionEvent event;
            event.Push(L);
            if (fill)
            {
                fill(L, data);
            }
            LuaContext::DoCall(L, nargs, 0);
        }
        // Restores the stack whether or not a call was made.
        lua_settop(L, top);
    }
    EndSession();
}

} // namespace Kel
