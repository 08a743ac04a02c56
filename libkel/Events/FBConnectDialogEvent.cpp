/*
 * Builds the social-service request and dialog events by adding `didComplete` to the session
 * event's fields.
 */
#include "Events/FBConnectDialogEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

// The two-argument form makes a "request" event, whose `didComplete` is always false.
FBConnectDialogEvent::FBConnectDialogEvent(const char* response, bool isError)
:   FBConnectSessionEvent(kRequest, response, isError),
    fDidComplete(false)
{
}

// The three-argument form makes a "dialog" event.
FBConnectDialogEvent::FBConnectDialogEvent(const char* response, bool isError, bool didComplete)
:   FBConnectSessionEvent(kDialog, response, isError),
    fDidComplete(didComplete)
{
}

int FBConnectDialogEvent::Push(lua_State* L) const
{
    FBConnectSessionEvent::Push(L);
    SetBoolean(L, "didComplete", fDidComplete);
    return 1;
}

} // namespace Kel
