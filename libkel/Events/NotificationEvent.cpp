/*
 * Turns the two stored bytes into strings for Lua. Type 1 is "remote", 2 is "remoteRegistration"
 * and any other value is "local". Application state 1 is "active", 2 is "inactive" and any other
 * value is "background", so 0 and 9 both read as local and background.
 */
#include "Events/NotificationEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char NotificationEvent::kName[] = "notification";

NotificationEvent::NotificationEvent(uint8_t type, uint8_t applicationState)
:   fType(type),
    fApplicationState(applicationState)
{
}

const char* NotificationEvent::Name() const
{
    return kName;
}

int NotificationEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "type", fType == 1 ? "remote" : (fType == 2 ? "remoteRegistration" : "local"));
    SetString(L, "applicationState", fApplicationState == 1 ? "active" : (fApplicationState == 2 ? "inactive" : "background"));
    return 1;
}

} // namespace Kel
