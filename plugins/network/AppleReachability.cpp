#include "AppleReachability.h"

#include "DdgReachability.h"

#include "RunLoop/KitRunLoop.h"

namespace Zolvin {

const double AppleReachability::kFirstReportDelay = 5.0;

void AppleReachabilityCallbackDelegate::InvokeChangeCallback()
{
    if (networkReachability)
    {
        networkReachability->InvokeCallback();
    }
    fChangeCallbackRan = true;
}

void AppleReachabilityCallbackDelegate::InvokeFirstTimeChangeCallbackIfNecessary()
{
    if (!fChangeCallbackRan)
    {
        InvokeChangeCallback();
    }
}

AppleReachability::AppleReachability(lua_State* L, int type, const std::string& host)
:   PlatformReachability(L, type, host)
{
    fReachability.reset(DdgReachability::ReachabilityWithHost(host));
    if (!fReachability)
    {
        return; // not valid: never reports
    }
    fReachability->fOriginalKey = host;
    fDelegate.reset(new AppleReachabilityCallbackDelegate());
    fDelegate->networkReachability = this;
    AppleReachabilityCallbackDelegate* delegate = fDelegate.get();
    fReachability->StartNotifier([delegate] { delegate->ReachabilityChanged(); });
    Kel::KitRunLoop::Main().PerformAfterDelay(delegate, kFirstReportDelay,
                                               [delegate] { delegate->InvokeFirstTimeChangeCallbackIfNecessary(); });
}

AppleReachability::~AppleReachability()
{
    if (fReachability)
    {
        fReachability->StopNotifier();
    }
    if (fDelegate)
    {
        Kel::KitRunLoop::Main().CancelPreviousPerformRequests(fDelegate.get());
        fDelegate->networkReachability = nullptr;
    }
}

bool AppleReachability::IsReachable() const
{
    return fReachability && fReachability->IsReachable();
}

bool AppleReachability::IsConnectionRequired() const
{
    return fReachability && fReachability->IsConnectionRequired();
}

bool AppleReachability::IsConnectionOnDemand() const
{
    return fReachability && fReachability->IsConnectionOnDemand();
}

bool AppleReachability::IsInteractionRequired() const
{
    return fReachability && fReachability->IsInterventionRequired();
}

bool AppleReachability::IsReachableViaCellular() const
{
    return fReachability && fReachability->IsReachableViaWWAN();
}

bool AppleReachability::IsReachableViaWiFi() const
{
    return fReachability && fReachability->IsReachableViaWiFi();
}

} // namespace Zolvin
