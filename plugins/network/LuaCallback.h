// Zolvin::LuaCallback: the listener of one request, with its throttle: a
// repeat of the same phase within a second of the last dispatched event is
// dropped, so "began" and "ended" always arrive and at most one "progress"
// a second. Invalidate cuts it off from a state that is closing.
#ifndef ZOLVIN_PLUGINS_NETWORK_LUACALLBACK_H
#define ZOLVIN_PLUGINS_NETWORK_LUACALLBACK_H

#include "ZolvinPlugin.h"

#include <cstdint>
#include <string>

namespace Zolvin {

class NetworkRequestState;

class LuaCallback
{
public:
    LuaCallback(lua_State* L, ZolvinLuaRef reference);
    ~LuaCallback();
    LuaCallback(const LuaCallback&) = delete;
    LuaCallback& operator=(const LuaCallback&) = delete;

    // True when the state was handed on to Lua, false when dropped.
    bool CallWithNetworkRequestState(NetworkRequestState& state);
    void Invalidate();

private:
    std::string fLastNotificationPhase;
    int64_t fMinNotificationIntervalMs;
    double fLastNotificationTime;
    lua_State* fLuaState;
    ZolvinLuaRef fLuaReference;
};

} // namespace Zolvin

#endif
