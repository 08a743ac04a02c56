/*
 * Watches one host name or IP address through Kel_Reachability and reports changes to the runtime
 * as network status events. The constructor picks the address form, then wires a delegate that
 * hears every change and, once, a delayed first report. The destructor stops the notifier, removes
 * the observer, cancels that report and unlinks the delegate. When no reachability object is made,
 * IsValid is false and every query returns false.
 */
#include "platform/ios/AppleReachability.h"

#include "platform/ios/Kel_Reachability.h"
#include "platform/ios/ReachabilityCallbackDelegate.h"
#include "RunLoop/KitRunLoop.h"

#include "Runtime/LuaContext.h"
#include "Platform/NetworkStatusEvent.h"
#include "Runtime/Runtime.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace Kel {

const double AppleReachability::kFirstReportDelay = 5.0;

AppleReachability::AppleReachability(const LuaStateHandle& handle, const char* address)
:   PlatformReachability(handle),
    fObserver(0)
{
    // For a null or empty address nothing is watched and IsValid stays false.
    if (!address || !*address)
    {
        return;
    }
    sockaddr_in6 six = {};
    sockaddr_in four = {};
    if (1 == inet_pton(AF_INET6, address, &six.sin6_addr))
    {
        six.sin6_family = AF_INET6;
        fReachability.reset(Kel_Reachability::ReachabilityWithAddress((const sockaddr*)&six));
    }
    else if (1 == inet_pton(AF_INET, address, &four.sin_addr))
    {
        four.sin_family = AF_INET;
        fReachability.reset(Kel_Reachability::ReachabilityWithAddress((const sockaddr*)&four));
    }
    else
    {
        fReachability.reset(Kel_Reachability::ReachabilityWithHostName(address));
    }
    // On failure no delegate or observer is made, and the destructor checks for the delegate
    // before removing them.
    if (!fReachability)
    {
        return;
    }
    // The address as given becomes the key reported with each event.
    fReachability->originalKey = address;
    fDelegate.reset(new ReachabilityCallbackDelegate());
    fDelegate->SetNetworkReachability(this);
    ReachabilityCallbackDelegate* delegate = fDelegate.get();
    fObserver = Kel_Reachability::AddObserver([delegate](Kel_Reachability*) { delegate->ReachabilityChanged(); });
    fReachability->StartNotifier();
    // The delegate is the target, so the destructor can cancel this request by it.
    KitRunLoop::Main().PerformAfterDelay(delegate, kFirstReportDelay,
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
        Kel_Reachability::RemoveObserver(fObserver);
        // The pending first report would call a deleted object.
        KitRunLoop::Main().CancelPreviousPerformRequests(fDelegate.get());
        // The delegate's pointer back to this object is cleared before the members, the delegate
        // included, are destroyed.
        fDelegate->SetNetworkReachability(nullptr);
    }
}

void AppleReachability::Report()
{
    const LuaStateHandle& handle = GetHandle();
    // Nothing is sent without a watched target or for a closed Lua state, and a state without a
    // runtime also sends nothing.
    if (!fReachability || !handle.IsValid())
    {
        return;
    }
    Runtime* runtime = LuaContext::GetRuntime(handle.state);
    if (!runtime)
    {
        return;
    }
    const NetworkStatusEvent event(*this, fReachability->originalKey.c_str());
    runtime->DispatchEvent(event);
}

bool AppleReachability::IsValid() const
{
    return nullptr != fReachability;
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

} // namespace Kel
