// Kel::KitReachabilityMonitor: the kit's one reachability monitor. A netlink
// route socket (link, address and route groups), read without waiting by a
// source of the main run loop, tells when the machine's links, addresses or
// routes change; every watched target's flags are then worked out again
// from the kernel's route to it, and a target is told when its flags
// changed.
//
// Flags (the system reachability service's bits): reachable when the route
// leaves through an interface that is up, local address for the machine's
// own addresses, direct for on-link routes (no gateway), WWAN when the
// route's interface is a WWAN modem. The transient, on-demand and
// intervention flags never occur here.
//
// A host name is looked up on a worker thread that hands the addresses back
// through the run-loop source; it is looked up again after each change. The
// main thread never waits for a lookup.
#ifndef KEL_PLATFORM_NETWORK_KITREACHABILITYMONITOR_H
#define KEL_PLATFORM_NETWORK_KITREACHABILITYMONITOR_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace Kel {

class KitReachabilityMonitor
{
public:
    using TargetId = uint64_t;

    enum Flag : uint32_t
    {
        kTransientConnection = 1,
        kReachable = 2,
        kConnectionRequired = 4,
        kConnectionOnTraffic = 8,
        kInterventionRequired = 16,
        kConnectionOnDemand = 32,
        kIsLocalAddress = 0x10000,
        kIsDirect = 0x20000,
        kIsWWAN = 0x40000
    };

    static KitReachabilityMonitor& Main();

    KitReachabilityMonitor();
    ~KitReachabilityMonitor();
    KitReachabilityMonitor(const KitReachabilityMonitor&) = delete;
    KitReachabilityMonitor& operator=(const KitReachabilityMonitor&) = delete;

    // Watches an IPv6 or IPv4 address literal, or else a host name; 0 for
    // empty text. changed runs on the main thread when the flags changed.
    TargetId AddTarget(const std::string& text, std::function<void()> changed);
    void RemoveTarget(TargetId id);
    // The target's current flags (0 for an unknown target or one not yet
    // resolved).
    uint32_t GetFlags(TargetId id) const;

    // The flags of the kernel's route to the address right now.
    static uint32_t FlagsForAddress(const sockaddr* address);
    // A default route of either family through an up interface; mobile when
    // that interface is a WWAN modem.
    static bool HasDefaultRoute(bool& mobile);
    // The network status of a target's flags, as both reachability objects
    // report it: 0 not reachable, 1 through a WWAN modem, 2 through WiFi (a
    // local-WiFi target counts only a direct route).
    static int NetworkStatusForFlags(uint32_t flags, bool localWiFi);
    // An IPv4 address in network order as dotted text, the key of an
    // address target.
    static std::string AddressKey(uint32_t address);

    void Poll();

private:
    struct Target;
    struct Inbox;

    void Open();
    void Close();
    void Resolve(Target& target);
    void Recompute();

    int fSocket;
    uint64_t fSource;
    TargetId fNextId;
    std::map<TargetId, std::unique_ptr<Target>> fTargets;
    std::shared_ptr<Inbox> fInbox;
    double fChangedAt; // a change waits a moment for the rest of its burst
};

} // namespace Kel

#endif // KEL_PLATFORM_NETWORK_KITREACHABILITYMONITOR_H
