#include "DdgReachability.h"

#include "platform/ios/kit/Network/KitReachabilityMonitor.h"

#include <cstdio>

namespace Zolvin {

using Monitor = Kel::KitReachabilityMonitor;

const char DdgReachability::kInternetConnectionKey[] = "InternetConnection";
const char DdgReachability::kLocalWiFiConnectionKey[] = "LocalWiFiConnection";
const char DdgReachability::kReachabilityChangedNotificationKey[] = "NetworkReachabilityChangedNotification";

DdgReachability* DdgReachability::ReachabilityWithHost(const std::string& text)
{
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
    const unsigned char* b = (const unsigned char*)&address;
    char text[16];
    snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

int DdgReachability::NetworkStatusForFlags(uint32_t flags, const std::string& key)
{
    if (!(flags & Monitor::kReachable))
    {
        return 0;
    }
    if (key == kLocalWiFiConnectionKey)
    {
        return (flags & Monitor::kIsDirect) ? 2 : 0;
    }
    if (flags & Monitor::kIsWWAN)
    {
        return 1;
    }
    const uint32_t rest = flags & ~(uint32_t)(Monitor::kReachable | Monitor::kIsLocalAddress | Monitor::kIsDirect
                                              | Monitor::kIsWWAN);
    if ((Monitor::kTransientConnection | Monitor::kConnectionRequired) == rest)
    {
        return 0;
    }
    if ((rest & Monitor::kTransientConnection) || 0 == rest || (rest & Monitor::kConnectionRequired))
    {
        return 2;
    }
    return 0;
}

DdgReachability::~DdgReachability()
{
    StopNotifier();
}

bool DdgReachability::StartNotifier(std::function<void()> changed)
{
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
    return (f & Monitor::kConnectionRequired) && (f & (Monitor::kConnectionOnTraffic | Monitor::kConnectionOnDemand));
}

bool DdgReachability::IsInterventionRequired() const
{
    const uint32_t f = ReachabilityFlags();
    return (f & Monitor::kConnectionRequired) && (f & Monitor::kInterventionRequired);
}

} // namespace Zolvin
