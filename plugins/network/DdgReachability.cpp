/*
 * Wraps one key of the kit's reachability monitor. StartNotifier registers the key as a target,
 * the flags are read back through that target, and the status and the connection checks are worked
 * out from those flags. Until the notifier starts, or after StopNotifier, the flags read as 0.
 */
#include "DdgReachability.h"

#include "Network/KitReachabilityMonitor.h"

#include <cstdio>

namespace Zolvin {

using Monitor = Kel::KitReachabilityMonitor;

const char DdgReachability::kInternetConnectionKey[] = "InternetConnection";
const char DdgReachability::kLocalWiFiConnectionKey[] = "LocalWiFiConnection";
const char DdgReachability::kReachabilityChangedNotificationKey[] = "NetworkReachabilityChangedNotification";

DdgReachability* DdgReachability::ReachabilityWithHost(const std::string& text)
{
    // An empty host makes no watcher, and AppleReachability then stays not valid.
    if (text.empty())
    {
        return nullptr;
    }
    DdgReachability* r = new DdgReachability();
    r->fKey = text;
    r->fOriginalKey = text;
    return r;
}

std::string DdgReachability::MakeAddressKey(uint32_t address)
{
    return Monitor::AddressKey(address);
}

int DdgReachability::NetworkStatusForFlags(uint32_t flags, const std::string& key)
{
    // Only the local WiFi key changes how the flags map to a status.
    return Monitor::NetworkStatusForFlags(flags, key == kLocalWiFiConnectionKey);
}

DdgReachability::~DdgReachability()
{
    StopNotifier();
}

bool DdgReachability::StartNotifier(std::function<void()> changed)
{
    // Any earlier target is removed first, so one wrapper never holds two.
    StopNotifier();
    fTarget = Monitor::Main().AddTarget(fKey, std::move(changed));
    return 0 != fTarget;
}

void DdgReachability::StopNotifier()
{
    if (fTarget)
    {
        Monitor::Main().RemoveTarget(fTarget);
        fTarget = 0;
    }
}

uint32_t DdgReachability::ReachabilityFlags() const
{
    return fTarget ? Monitor::Main().GetFlags(fTarget) : 0;
}

bool DdgReachability::IsConnectionRequired() const
{
    return 0 != (ReachabilityFlags() & Monitor::kConnectionRequired);
}

bool DdgReachability::IsConnectionOnDemand() const
{
    const uint32_t f = ReachabilityFlags();
    // On demand needs both a required connection and one of the traffic or demand flags; either
    // one alone gives false.
    return (f & Monitor::kConnectionRequired) && (f & (Monitor::kConnectionOnTraffic | Monitor::kConnectionOnDemand));
}

bool DdgReachability::IsInterventionRequired() const
{
    const uint32_t f = ReachabilityFlags();
    return (f & Monitor::kConnectionRequired) && (f & Monitor::kInterventionRequired);
}

} // namespace Zolvin
