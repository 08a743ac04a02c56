// Zolvin::PlatformReachability: the network library's watcher of one host,
// the base whose queries answer false; AppleReachability answers them from
// the kit's reachability monitor. Separate from the engine's
// Kel::PlatformReachability.
#ifndef ZOLVIN_PLUGINS_NETWORK_PLATFORMREACHABILITY_H
#define ZOLVIN_PLUGINS_NETWORK_PLATFORMREACHABILITY_H

#include "ZolvinPlugin.h"

#include <string>

namespace Zolvin {

class PlatformReachability
{
public:
    static const char kReachabilityListenerEvent[];

    // The implementation for this system.
    static PlatformReachability* Create(lua_State* L, const std::string& host);

    PlatformReachability(lua_State* L, int type, const std::string& address);
    virtual ~PlatformReachability();
    PlatformReachability(const PlatformReachability&) = delete;
    PlatformReachability& operator=(const PlatformReachability&) = delete;

    virtual bool IsValid() const { return false; }
    virtual bool IsReachable() const { return false; }
    virtual bool IsConnectionRequired() const { return false; }
    virtual bool IsConnectionOnDemand() const { return false; }
    virtual bool IsInteractionRequired() const { return false; }
    virtual bool IsReachableViaCellular() const { return false; }
    virtual bool IsReachableViaWiFi() const { return false; }
    // Dispatches a "networkStatus" event with the answers of this moment.
    virtual void InvokeCallback();

    // Releases the current listener and keeps the new one (null detaches).
    void SetListener(lua_State* L, ZolvinLuaRef reference);
    const std::string& GetAddress() const { return fAddress; }

private:
    lua_State* fLuaState;
    ZolvinLuaRef fListener;
    std::string fAddress;
};

} // namespace Zolvin

#endif
