/*
 * Forwards each change to the attached AppleReachability, if one is set, and marks a report as
 * made, so the first-time report is skipped once any change was reported.
 */
#include "platform/ios/ReachabilityCallbackDelegate.h"

#include "platform/ios/AppleReachability.h"

namespace Kel {

void ReachabilityCallbackDelegate::InvokeChangeCallback()
{
    if (fNetworkReachability)
    {
        fNetworkReachability->Report();
    }
    fChangeReported = true;
}

void ReachabilityCallbackDelegate::InvokeFirstTimeChangeCallbackIfNecessary()
{
    if (!fChangeReported)
    {
        InvokeChangeCallback();
    }
}

} // namespace Kel
