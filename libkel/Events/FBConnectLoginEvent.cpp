/*
 * Builds "fbconnect" session events for the login phases, adding `phase` and, for a successful
 * login, the token and its expiration.
 */
#include "Events/FBConnectLoginEvent.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

// Only this constructor sets a token, so only it produces the token fields; its phase is always
// login.
FBConnectLoginEvent::FBConnectLoginEvent(const char* token, double expiration)
:   FBConnectSessionEvent(kSession),
    fPhase(kLogin),
    fToken(token),
    fExpiration(expiration)
{
}

FBConnectLoginEvent::FBConnectLoginEvent(int phase)
:   FBConnectSessionEvent(kSession),
    fPhase(phase),
    fToken(nullptr),
    fExpiration(0)
{
}

// The error response marks the event as an error while keeping the given phase.
FBConnectLoginEvent::FBConnectLoginEvent(int phase, const char* errorResponse)
:   FBConnectSessionEvent(kSession, errorResponse, true),
    fPhase(phase),
    fToken(nullptr),
    fExpiration(0)
{
}

int FBConnectLoginEvent::Push(lua_State* L) const
{
    // Indexed by Phase; a phase outside 0..3 leaves `phase` out of the table.
    static const char* const kPhases[] = { "login", "loginFailed", "loginCancelled", "logout" };
    FBConnectSessionEvent::Push(L);
    SetEnum(L, "phase", fPhase, kPhases, 4);
    if (fToken)
    {
        SetString(L, "token", fToken);
        SetNumber(L, "expiration", fExpiration);
    }
    return 1;
}

} // namespace Kel
