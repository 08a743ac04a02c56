#include "AppleReachability.h"

#include "DdgReachability.h"

#include "RunLoop/KitRunLoop.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Zolvin {

const double AppleReachability::kFirstReportDelay = 5.0;

namespace {

// The observers of the change notification by id, in the order they were
// made. Ids, not addresses, tell a delegate that went during a delivery
// from a new one made at the same address.
std::vector<std::pair<uint64_t, AppleReachabilityCallbackDelegate*>>& Observers()
{
    static auto* sObservers = new std::vector<std::pair<uint64_t, AppleReachabilityCallbackDelegate*>>();
    return *sObservers;
}

uint64_t sNextObserverId = 1;
Kel::KitRunLoop::TimerId sPostedChange = 0;

AppleReachabilityCallbackDelegate* FindObserver(uint64_t id)
{
    for (const auto& o : Observers())
    {
        if (o.first == id)
        {
            return o.second;
        }
    }
    return nullptr;
}

} // namespace

AppleReachabilityCallbackDelegate::AppleReachabilityCallbackDelegate()
:   fObserverId(sNextObserverId++)
{
    Observers().emplace_back(fObserverId, this);
}

AppleReachabilityCallbackDelegate::~AppleReachabilityCallbackDelegate()
{
    auto& observers = Observers();
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [this](const std::pair<uint64_t, AppleReachabilityCallbackDelegate*>& o) {
                                       return o.first == fObserverId;
                                   }),
                    observers.end());
}

void AppleReachabilityCallbackDelegate::PostReachabilityChanged()
{
    Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
    if (0 != sPostedChange && loop.IsScheduled(sPostedChange))
    {
        return; // this turn's notification is already on its way
    }
    sPostedChange = loop.PerformAfterDelay(nullptr, 0.0, [] { DeliverReachabilityChanged(); });
}

void AppleReachabilityCallbackDelegate::DeliverReachabilityChanged()
{
    sPostedChange = 0;
    // The listeners may drop hosts and watch new ones: the delegates alive
    // now hear it, each only while it is still alive.
    std::vector<uint64_t> ids;
    ids.reserve(Observers().size());
    for (const auto& o : Observers())
    {
        ids.push_back(o.first);
    }
    for (uint64_t id : ids)
    {
        if (AppleReachabilityCallbackDelegate* delegate = FindObserver(id))
        {
            delegate->ReachabilityChanged();
        }
    }
}

void AppleReachabilityCallbackDelegate::InvokeChangeCallback()
{
    // Marked first: the listener may drop its own host, which deletes this
    // delegate before the call returns.
    fChangeCallbackRan = true;
    if (networkReachability)
    {
        networkReachability->InvokeCallback();
    }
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
    fReachability->StartNotifier([] { AppleReachabilityCallbackDelegate::PostReachabilityChanged(); });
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
