/*
 * Provides the single "enterFrame" event and the frame fields it shares with lateUpdate.
 */
#include "Events/EnterFrameEvent.h"

#include "Runtime/LuaContext.h"
#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char EnterFrameEvent::kName[] = "enterFrame";

const EnterFrameEvent& EnterFrameEvent::Instance()
{
    static const EnterFrameEvent sInstance; // thread-safe one-time initialisation
    return sInstance;
}

const char* EnterFrameEvent::Name() const
{
    return kName;
}

void EnterFrameEvent::PushFrameFields(lua_State* L)
{
    const Runtime* runtime = LuaContext::GetRuntime(L);
    // With no runtime bound to the state, both `frame` and `time` fall back to zero rather than
    // failing.
    SetNumber(L, "frame", runtime ? runtime->GetFrame() : 0);
    SetNumber(L, "time", runtime ? runtime->GetElapsedMS() : 0.0);
}

int EnterFrameEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    // The fields are read on every push, so the shared instance always reports the current frame.
    PushFrameFields(L);
    return 1;
}

} // namespace Kel
