// Kel_Reachability: one host or address watched through the kit's
// reachability monitor, with the statuses worked out from its flags (0 not
// reachable, 1 over the cellular (WWAN) network, 2 over WiFi, which here is
// any other interface). A change posts the notification
// "NetworkReachabilityChangedNotification" to every observer, on the main
// run loop.
#ifndef KEL_PLATFORM_IOS_KEL_REACHABILITY_H
#define KEL_PLATFORM_IOS_KEL_REACHABILITY_H

#include <cstdint>
#include <functional>
#include <string>

#include <sys/socket.h>

namespace Kel {

class Kel_Reachability
{
public:
    using Observer = std::function<void(Kel_Reachability* sender)>;

    static const char kInternetConnectionKey[];
    static const char kLocalWiFiConnectionKey[];
    static const char kReachabilityChangedNotificationKey[];

    // Null for empty or unusable text and for addresses of other families.
    static Kel_Reachability* ReachabilityWithHostName(const std::string& name);
    static Kel_Reachability* ReachabilityWithAddress(const sockaddr* address);
    static Kel_Reachability* ReachabilityForInternetConnection();
    static Kel_Reachability* ReachabilityForLocalWiFi();
    // "%d.%d.%d.%d" of a 32-bit address in network byte order, first byte first.
    static std::string MakeAddressKey(uint32_t address);
    static int NetworkStatusForFlags(uint32_t flags, const std::string& key);

    // The notification centre of reachability changes.
    static uint64_t AddObserver(Observer observer);
    static void RemoveObserver(uint64_t id);

    ~Kel_Reachability();
    Kel_Reachability(const Kel_Reachability&) = delete;
    Kel_Reachability& operator=(const Kel_Reachability&) = delete;

    bool StartNotifier();
    void StopNotifier();

    uint32_t ReachabilityFlags() const;
    int CurrentReachabilityStatus() const { return NetworkStatusForFlags(ReachabilityFlags(), key); }
    bool IsReachable() const { return 0 != CurrentReachabilityStatus(); }
    bool IsReachableViaWWAN() const { return 1 == CurrentReachabilityStatus(); }
    bool IsReachableViaWiFi() const { return 2 == CurrentReachabilityStatus(); }
    bool IsConnectionRequired() const;
    bool IsConnectionOnDemand() const;
    bool IsInterventionRequired() const;
    bool IsEqual(const Kel_Reachability& other) const { return key == other.key; }

    std::string key;
    std::string originalKey;

private:
    explicit Kel_Reachability(const std::string& watched);

    std::string fWatched; // the text the monitor watches
    uint64_t fTarget;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KEL_REACHABILITY_H
