/*
 * Builds the "networkStatus" event from a reachability object and a host address, reading every
 * reachability answer at push time, and hands it to the networking module's Lua dispatcher.
 */
#include "Platform/NetworkStatusEvent.h"

#include "Lua/Lua.h"
#include "Platform/PlatformReachability.h"

extern "C" {
#include "lua.h"
}

namespace Kel {

const char NetworkStatusEvent::kName[] = "networkStatus";

NetworkStatusEvent::NetworkStatusEvent(const PlatformReachability& reachability, const char* address)
:   fReachability(reachability),
    fAddress(address)
{
}

const char* NetworkStatusEvent::Name() const
{
    return kName;
}

// After the base fields it adds the address and six reachability flags, and returns 1 for the one
// table left on the stack.
int NetworkStatusEvent::Push(lua_State* L) const
{
    EventBase::Push(L);
    SetString(L, "address", fAddress);
    SetBoolean(L, "isReachable", fReachability.IsReachable());
    SetBoolean(L, "isConnectionRequired", fReachability.IsConnectionRequired());
    SetBoolean(L, "isConnectionOnDemand", fReachability.IsConnectionOnDemand());
    SetBoolean(L, "isInteractionRequired", fReachability.IsInteractionRequired());
    SetBoolean(L, "isReachableViaCellular", fReachability.IsReachableViaCellular());
    SetBoolean(L, "isReachableViaWiFi", fReachability.IsReachableViaWiFi());
    return 1;
}

void NetworkStatusEvent::Dispatch(lua_State* L, Runtime&) const
{
    lua_getglobal(L, "network");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "_dispatchStatus");
        if (lua_isfunction(L, -1))
        {
            // A null address goes out as the empty string; DoCall takes the function and both
            // arguments and asks for no results.
            lua_pushstring(L, fAddress ? fAddress : "");
            Push(L);
            Lua::DoCall(L, 2, 0);
        }
        else
        {
            lua_pop(L, 1);
        }
    }
    // Pops the network global, whether it was a table or not, so the stack ends as it began.
    lua_pop(L, 1);
}

} // namespace Kel
