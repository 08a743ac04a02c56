// Zolvin::DdgReachability: one watched host or address of the kit's
// reachability monitor, with the statuses worked out from its flags:
// 0 not reachable, 1 reachable over the cellular (WWAN) network, 2 over
// WiFi (any other interface here).
#ifndef ZOLVIN_PLUGINS_NETWORK_DDGREACHABILITY_H
#define ZOLVIN_PLUGINS_NETWORK_DDGREACHABILITY_H

#include <cstdint>
#include <functional>
#include <string>

namespace Zolvin {

class DdgReachability
{
public:
    static const char kInternetConnectionKey[];
    static const char kLocalWiFiConnectionKey[];
    static const char kReachabilityChangedNotificationKey[];

    // Null for empty text.
    static DdgReachability* ReachabilityWithHost(const std::string& text);
    // "%d.%d.%d.%d" of a 32-bit address in network byte order, lowest byte first.
    static std::string MakeAddressKey(uint32_t address);
    // The status of the flags for a wrapper of the given key.
    static int NetworkStatusForFlags(uint32_t flags, const std::string& key);

    ~DdgReachability();

    // Calls changed on the main run loop whenever the flags change.
    bool StartNotifier(std::function<void()> changed);
    void StopNotifier();

    uint32_t ReachabilityFlags() const;
    int CurrentReachabilityStatus() const { return NetworkStatusForFlags(ReachabilityFlags(), fKey); }
    bool IsReachable() const { return 0 != CurrentReachabilityStatus(); }
    bool IsConnectionRequired() const;
    bool IsConnectionOnDemand() const;
    bool IsInterventionRequired() const;
    bool IsReachableViaWWAN() const { return 1 == CurrentReachabilityStatus(); }
    bool IsReachableViaWiFi() const { return 2 == CurrentReachabilityStatus(); }

    std::string fKey;
    std::string fOriginalKey;

private:
    DdgReachability() = default;

    uint64_t fTarget = 0;
};

} // namespace Zolvin

#endif
