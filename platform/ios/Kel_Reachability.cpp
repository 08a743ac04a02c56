/*
 * Wraps one watched host or address text for the kit's reachability monitor. The factory functions
 * set a key: the host name, the dotted address from MakeAddressKey, or a fixed key for the
 * internet and local WiFi cases. That key picks how flags are read and how a status is worked out
 * from them. StartNotifier registers a monitor target whose change handler calls every observer of
 * one process-wide registry with the instance; StopNotifier and the destructor remove the target.
 */
#include "platform/ios/Kel_Reachability.h"

#include "Network/KitReachabilityMonitor.h"

#include <cstdio>
#include <cstring>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace Kel {

using Monitor = KitReachabilityMonitor;

const char Kel_Reachability::kInternetConnectionKey[] = "InternetConnection";
const char Kel_Reachability::kLocalWiFiConnectionKey[] = "LocalWiFiConnection";
const char Kel_Reachability::kReachabilityChangedNotificationKey[] = "NetworkReachabilityChangedNotification";

namespace {

std::map<uint64_t, Kel_Reachability::Observer>& Observers()
{
    // A single registry for all instances: a change on any watched instance reaches every
    // observer.
    static std::map<uint64_t, Kel_Reachability::Observer> sObservers;
    return sObservers;
}

uint64_t sNextObserver = 1;

} // namespace

uint64_t Kel_Reachability::AddObserver(Observer observer)
{
    Observers()[sNextObserver] = std::move(observer);
    // The id just used is returned and the counter only grows, so ids start at 1 and are not
    // reused: the first call returns 1 and leaves 2.
    return sNextObserver++;
}

void Kel_Reachability::RemoveObserver(uint64_t id)
{
    Observers().erase(id);
}

Kel_Reachability::Kel_Reachability(const std::string& watched)
:   fWatched(watched),
    fTarget(0)
{
}

Kel_Reachability::~Kel_Reachability()
{
    StopNotifier();
    key.clear();
    originalKey.clear();
}

Kel_Reachability* Kel_Reachability::ReachabilityWithHostName(const std::string& name)
{
    if (name.empty())
    {
        return nullptr;
    }
    Kel_Reachability* r = new Kel_Reachability(name);
    r->key = name;
    return r;
}

Kel_Reachability* Kel_Reachability::ReachabilityWithAddress(const sockaddr* address)
{
    // Sized for the longest IPv6 text, so either family fits.
    char text[INET6_ADDRSTRLEN] = {};
    // address must not be null: its family is read before anything else.
    if (AF_INET == address->sa_family)
    {
        const sockaddr_in* in = (const sockaddr_in*)address;
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        Kel_Reachability* r = new Kel_Reachability(text);
        // The key is the dotted form of sin_addr, already in network byte order.
        r->key = MakeAddressKey(in->sin_addr.s_addr);
        return r;
    }
    if (AF_INET6 == address->sa_family)
    {
        inet_ntop(AF_INET6, &((const sockaddr_in6*)address)->sin6_addr, text, sizeof text);
        Kel_Reachability* r = new Kel_Reachability(text);
        // The key reads the 32 bits at byte 4 of the address record, as for IPv4.
        uint32_t word;
        memcpy(&word, (const char*)address + 4, 4);
        r->key = MakeAddressKey(word);
        return r;
    }
    return nullptr;
}

Kel_Reachability* Kel_Reachability::ReachabilityForInternetConnection()
{
    sockaddr_in zero = {};
    zero.sin_family = AF_INET;
    Kel_Reachability* r = ReachabilityWithAddress((const sockaddr*)&zero);
    // The address key set above is replaced; this key makes ReachabilityFlags read the default
    // route instead of the zero address.
    r->key = kInternetConnectionKey;
    return r;
}

Kel_Reachability* Kel_Reachability::ReachabilityForLocalWiFi()
{
    sockaddr_in link = {};
    link.sin_family = AF_INET;
    link.sin_addr.s_addr = htonl(0xA9FE0000u); // 169.254.0.0
    Kel_Reachability* r = ReachabilityWithAddress((const sockaddr*)&link);
    // This key makes NetworkStatusForFlags apply its local WiFi rule.
    r->key = kLocalWiFiConnectionKey;
    return r;
}

std::string Kel_Reachability::MakeAddressKey(uint32_t address)
{
    return Monitor::AddressKey(address);
}

int Kel_Reachability::NetworkStatusForFlags(uint32_t flags, const std::string& key)
{
    // The monitor is told whether the key is the local WiFi key.
    return Monitor::NetworkStatusForFlags(flags, key == kLocalWiFiConnectionKey);
}

bool Kel_Reachability::StartNotifier()
{
    // Already watching: true, without a second target.
    if (fTarget)
    {
        return true;
    }
    fTarget = Monitor::Main().AddTarget(fWatched, [this] {
        // Observers may add or remove observers: call a copy.
        const auto observers = Observers();
        for (const auto& o : observers)
        {
            o.second(this);
        }
    });
    // A target of 0 means the monitor took no target, reported as false.
    return 0 != fTarget;
}

void Kel_Reachability::StopNotifier()
{
    if (fTarget)
    {
        Monitor::Main().RemoveTarget(fTarget);
        // Reset so that a second StopNotifier, such as the destructor's, does nothing.
        fTarget = 0;
    }
}

uint32_t Kel_Reachability::ReachabilityFlags() const
{
    if (key == kInternetConnectionKey)
    {
        bool mobile = false;
        // The internet key reads only the default route: reachable, plus the WWAN bit when that
        // route is mobile, else 0.
        return Monitor::HasDefaultRoute(mobile) ? (Monitor::kReachable | (mobile ? (uint32_t)Monitor::kIsWWAN : 0u)) : 0;
    }
    if (fTarget)
    {
        return Monitor::Main().GetFlags(fTarget);
    }
    // Not watched: ask the kernel once (addresses only).
    sockaddr_storage s = {};
    // IPv6 is tried before IPv4; a host name parses as neither and gives 0 while not watched.
    if (1 == inet_pton(AF_INET6, fWatched.c_str(), &((sockaddr_in6*)&s)->sin6_addr))
    {
        s.ss_family = AF_INET6;
    }
    else if (1 == inet_pton(AF_INET, fWatched.c_str(), &((sockaddr_in*)&s)->sin_addr))
    {
        s.ss_family = AF_INET;
    }
    else
    {
        return 0;
    }
    return Monitor::FlagsForAddress((const sockaddr*)&s);
}

bool Kel_Reachability::IsConnectionRequired() const
{
    return 0 != (ReachabilityFlags() & Monitor::kConnectionRequired);
}

bool Kel_Reachability::IsConnectionOnDemand() const
{
    const uint32_t f = ReachabilityFlags();
    // On demand needs the connection-required flag plus either the on-traffic or the on-demand
    // flag.
    return (f & Monitor::kConnectionRequired) && (f & (Monitor::kConnectionOnTraffic | Monitor::kConnectionOnDemand));
}

bool Kel_Reachability::IsInterventionRequired() const
{
    const uint32_t f = ReachabilityFlags();
    return (f & Monitor::kConnectionRequired) && (f & Monitor::kInterventionRequired);
}

} // namespace Kel
