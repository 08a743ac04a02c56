// Kel::ReachabilityCallbackDelegate: the change observer of one
// AppleReachability. It reports at every change notification, and once 5
// seconds after construction unless a change came first.
#ifndef KEL_PLATFORM_IOS_REACHABILITYCALLBACKDELEGATE_H
#define KEL_PLATFORM_IOS_REACHABILITYCALLBACKDELEGATE_H

namespace Kel {

class AppleReachability;

class ReachabilityCallbackDelegate
{
public:
    void ReachabilityChanged() { InvokeChangeCallback(); }
    void InvokeChangeCallback();
    void InvokeFirstTimeChangeCallbackIfNecessary();

    AppleReachability* GetNetworkReachability() const { return fNetworkReachability; }
    void SetNetworkReachability(AppleReachability* r) { fNetworkReachability = r; }

private:
    AppleReachability* fNetworkReachability = nullptr;
    bool fChangeReported = false;
};

} // namespace Kel

#endif
