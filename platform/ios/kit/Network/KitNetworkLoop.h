// Kel::KitNetworkLoop: how the kit's network services (the HTTP client and
// the reachability monitor) reach the main run loop.
//
// The network stands on a floor below the kit, so it cannot name the kit's
// run loop; the kit lends it the few calls it needs when its main run loop
// is made (KitRunLoop::Main installs them). Until then sources are kept and
// added at installation, and delayed calls fall back to nothing.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_NETWORK_KITNETWORKLOOP_H
#define KEL_PLATFORM_IOS_KIT_NETWORK_KITNETWORKLOOP_H

#include <cstdint>
#include <functional>

namespace Kel {

class KitNetworkLoop
{
public:
    using Function = std::function<void()>;

    struct Calls
    {
        uint64_t (*addSource)(Function poll);
        void (*removeSource)(uint64_t id);
        uint64_t (*performAfterDelay)(const void* target, double seconds, Function f);
        void (*cancelPerforms)(const void* target);
        double (*now)();
    };

    static void Install(const Calls& calls);
    static bool IsInstalled();

    // A poll run at the start of every turn of the main run loop; 0 when no
    // run loop was lent.
    static uint64_t AddSource(Function poll);
    static void RemoveSource(uint64_t id);
    // f once after the delay; target groups calls for CancelPerforms.
    static void PerformAfterDelay(const void* target, double seconds, Function f);
    static void CancelPerforms(const void* target);
    // Seconds of the kit's clock (a steady clock without a run loop).
    static double Now();
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_NETWORK_KITNETWORKLOOP_H
