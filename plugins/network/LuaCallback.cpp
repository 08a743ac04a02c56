/*
 * Forwards a request's state to its Lua listener as a "networkRequest" event. It drops cancelled
 * requests and repeats of the same phase that come within the interval.
 */
#include "LuaCallback.h"

#include "NetworkRequestState.h"
#include "NSRequestCanceller.h"

#include "RunLoop/KitClock.h"

namespace Zolvin {

LuaCallback::LuaCallback(lua_State* L, ZolvinLuaRef reference)
:   fMinNotificationIntervalMs(1000),
    fLastNotificationTime(0.0),
    fLuaState(ZolvinLuaGetZolvinThread(L) ? ZolvinLuaGetZolvinThread(L) : L),
    fLuaReference(reference)
{
}

LuaCallback::~LuaCallback()
{
    if (fLuaState && fLuaReference)
    {
        ZolvinLuaDeleteRef(fLuaState, fLuaReference);
    }
}

void LuaCallback::Invalidate()
{
    fLuaState = nullptr;
}

bool LuaCallback::CallWithNetworkRequestState(NetworkRequestState& state)
{
    if (state.fRequestCanceller && state.fRequestCanceller->IsCancelled())
    {
        return false;
    }
    const double now = Kel::KitClock::Now();
    // The interval is 1000 ms, and 1000 / 1000 gives 1 second. A "progress" at 10.4 after one at
    // 10.0 is dropped, while a different phase passes at once.
    if (state.fPhase == fLastNotificationPhase
        && now < fLastNotificationTime + (double)(fMinNotificationIntervalMs / 1000))
    {
        return false;
    }
    fLastNotificationPhase = state.fPhase;
    fLastNotificationTime = now;
    // After Invalidate the throttle still updates and true is returned, but nothing reaches Lua.
    if (fLuaState)
    {
        lua_State* L = fLuaState;
        ZolvinLuaNewEvent(L, "networkRequest");
        state.PushToLuaState(L);
        ZolvinLuaDispatchEvent(L, fLuaReference, 0);
    }
    return true;
}

} // namespace Zolvin
