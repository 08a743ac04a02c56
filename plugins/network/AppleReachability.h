// Zolvin::AppleReachability: the library's watcher of one host over the
// kit's reachability monitor. Its first event comes at the first change or
// 5 seconds after it was made, whichever is first; later events at each
// change. A change of any watched host makes every watched host report its
// own current status (each delegate observes every host's change), once
// per run-loop turn however many hosts changed in it. Destroying it
// cancels the pending 5-second report.
//
// A listener may drop or replace any host, its own included, while it is
// being called: nothing of a delegate or a watcher is touched after the
// call into Lua.
#ifndef ZOLVIN_PLUGINS_NETWORK_APPLEREACHABILITY_H
#define ZOLVIN_PLUGINS_NETWORK_APPLEREACHABILITY_H

#include "PlatformReachability.h"

#include <cstdint>
#include <memory>

namespace Zolvin {

class DdgReachability;

// The change observer: reports through its reachability, and makes the
// 5-second report at most once and never after a real one. Every live
// delegate observes the change notification of every watched host.
class AppleReachabilityCallbackDelegate
{
public:
    AppleReachabilityCallbackDelegate();
    ~AppleReachabilityCallbackDelegate();
    AppleReachabilityCallbackDelegate(const AppleReachabilityCallbackDelegate&) = delete;
    AppleReachabilityCallbackDelegate& operator=(const AppleReachabilityCallbackDelegate&) = delete;

    // A watched host's flags changed: in the next turn of the main run
    // loop, every delegate then alive hears it (ReachabilityChanged).
    // Posts made in one turn make one notification.
    static void PostReachabilityChanged();

    void ReachabilityChanged() { InvokeChangeCallback(); }
    void InvokeChangeCallback();
    void InvokeFirstTimeChangeCallbackIfNecessary();

    PlatformReachability* networkReachability = nullptr;

private:
    static void DeliverReachabilityChanged();

    uint64_t fObserverId;
    bool fChangeCallbackRan = false;
};

class AppleReachability : public PlatformReachability
{
public:
    static const double kFirstReportDelay;

    AppleReachability(lua_State* L, int type, const std::string& host);
    ~AppleReachability() override;

    bool IsValid() const override { return nullptr != fReachability; }
    bool IsReachable() const override;
    bool IsConnectionRequired() const override;
    bool IsConnectionOnDemand() const override;
    bool IsInteractionRequired() const override;
    bool IsReachableViaCellular() const override;
    bool IsReachableViaWiFi() const override;

private:
    std::unique_ptr<DdgReachability> fReachability;
    std::unique_ptr<AppleReachabilityCallbackDelegate> fDelegate;
};

} // namespace Zolvin

#endif
