// Zolvin::AppleReachability: the library's watcher of one host over the
// kit's reachability monitor. Its first event comes at the first change or
// 5 seconds after it was made, whichever is first; later events at each
// change of its host's flags. Destroying it cancels the pending 5-second
// report.
#ifndef ZOLVIN_PLUGINS_NETWORK_APPLEREACHABILITY_H
#define ZOLVIN_PLUGINS_NETWORK_APPLEREACHABILITY_H

#include "PlatformReachability.h"

#include <memory>

namespace Zolvin {

class DdgReachability;

// The change observer: reports through its reachability, and makes the
// 5-second report at most once and never after a real one.
class AppleReachabilityCallbackDelegate
{
public:
    void ReachabilityChanged() { InvokeChangeCallback(); }
    void InvokeChangeCallback();
    void InvokeFirstTimeChangeCallbackIfNecessary();

    PlatformReachability* networkReachability = nullptr;

private:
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
