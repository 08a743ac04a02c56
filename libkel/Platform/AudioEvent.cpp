/*
 * Pushes the "audio" event table: the base fields plus channel, source, the handle as light
 * userdata, completed, and a phase that is always "stopped".
 */
#include "Platform/AudioEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char AudioEvent::kName[] = "audio";

const char* AudioEvent::Name() const
{
    return kName;
}

int AudioEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetInteger(L, "channel", fChannel);
    SetInteger(L, "source", fSource);
    lua_pushlightuserdata(L, fHandle);
    lua_setfield(L, -2, "handle");
    SetBoolean(L, "completed", fCompleted);
    SetString(L, "phase", "stopped");
    return 1;
}

} // namespace Kel
