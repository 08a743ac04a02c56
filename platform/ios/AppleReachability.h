// Kel::AppleReachability: the platform's Kel::PlatformReachability, one
// host or address watched through Kel_Reachability. Every change (of any
// watched host: its delegate hears every notification) is dispatched to the
// runtime as a "networkStatus" event; the first report comes at the latest
// 5 seconds after construction. Destruction cancels that pending report.
#ifndef KEL_PLATFORM_IOS_APPLEREACHABILITY_H
#define KEL_PLATFORM_IOS_APPLEREACHABILITY_H

#include "Platform/PlatformReachability.h"

#include <cstdint>
#include <memory>

namespace Kel {

class Kel_Reachability;
class ReachabilityCallbackDelegate;

class AppleReachability : public PlatformReachability
{
public:
    static const double kFirstReportDelay;

    AppleReachability(const LuaStateHandle& handle, const char* address);
    ~AppleReachability() override;

    bool IsValid() const override;
    bool IsReachable() const override;
    bool IsConnectionRequired() const override;
    bool IsConnectionOnDemand() const override;
    bool IsInteractionRequired() const override;
    bool IsReachableViaCellular() const override;
    bool IsReachableViaWiFi() const override;

    // Dispatches the current state to the runtime of a live state.
    void Report();

private:
    std::unique_ptr<Kel_Reachability> fReachability;
    std::unique_ptr<ReachabilityCallbackDelegate> fDelegate;
    uint64_t fObserver;
};

} // namespace Kel

#endif
