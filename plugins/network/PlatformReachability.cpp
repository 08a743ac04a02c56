/*
 * Watches one host and reports its state to a Lua listener. Create always builds an
 * AppleReachability for type 1. The base constructor keeps the state ZolvinLuaGetZolvinThread
 * gives for L, or L itself when that is null, and InvokeCallback dispatches there: a
 * "networkStatus" event with the address and six flags from the virtual queries, sent to the
 * listener that SetListener last stored.
 */
#include "PlatformReachability.h"

#include "AppleReachability.h"

extern "C" {
#include "lua.h"
}

namespace Zolvin {

const char PlatformReachability::kReachabilityListenerEvent[] = "networkStatus";

PlatformReachability* PlatformReachability::Create(lua_State* L, const std::string& host)
{
    return new AppleReachability(L, 1, host);
}

PlatformReachability::PlatformReachability(lua_State* L, int, const std::string& address)
:   fLuaState(ZolvinLuaGetZolvinThread(L) ? ZolvinLuaGetZolvinThread(L) : L),
    fListener(nullptr),
    fAddress(address)
{
}

PlatformReachability::~PlatformReachability() = default;

void PlatformReachability::SetListener(lua_State* L, ZolvinLuaRef reference)
{
    // The old reference is deleted before the new one is stored, so replacing a listener does not
    // leak it.
    if (fListener)
    {
        ZolvinLuaDeleteRef(L, fListener);
    }
    fListener = reference;
}

void PlatformReachability::InvokeCallback()
{
    // Without a listener no event is built.
    if (!fListener)
    {
        return;
    }
    lua_State* L = fLuaState;
    ZolvinLuaNewEvent(L, kReachabilityListenerEvent);
    const int event = lua_gettop(L);
    lua_pushstring(L, fAddress.c_str());
    lua_setfield(L, event, "address");
    const struct
    {
        const char* key;
        bool value;
    } fields[] = {
        { "isReachable", IsReachable() },
        { "isConnectionRequired", IsConnectionRequired() },
        { "isConnectionOnDemand", IsConnectionOnDemand() },
        { "isInteractionRequired", IsInteractionRequired() },
        { "isReachableViaCellular", IsReachableViaCellular() },
        { "isReachableViaWiFi", IsReachableViaWiFi() },
    };
    for (const auto& f : fields)
    {
        lua_pushboolean(L, f.value);
        lua_setfield(L, event, f.key);
    }
    ZolvinLuaDispatchEvent(L, fListener, 0);
}

} // namespace Zolvin
