/*
 * Reports a native video's phase: Push maps kReady, kEnded and kFailed, in enum order, to "ready",
 * "ended" and "failed".
 */
#include "Events/VideoEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char VideoEvent::kName[] = "video";

VideoEvent::VideoEvent(int phase)
:   fPhase(phase)
{
}

const char* VideoEvent::Name() const
{
    return kName;
}

int VideoEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    static const char* const kPhases[] = { "ready", "ended", "failed" };
    SetEnum(L, "phase", fPhase, kPhases, 3);
    return 1;
}

} // namespace Kel
