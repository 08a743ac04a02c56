/*
 * Passes each sensor message on to the target observer while one is set. Once Invalidate clears
 * the target, every message is dropped and nothing reaches the old observer.
 */
#include "platform/ios/AppleWeakProxy.h"

namespace Kel {

void AppleWeakProxy::DidOrientationChange()
{
    if (fTarget)
    {
        fTarget->DidOrientationChange();
    }
}

// Answers false once the proxy is invalidated, whatever the target answered before.
bool AppleWeakProxy::ConformsToGyroscopeObserver() const
{
    return fTarget && fTarget->ConformsToGyroscopeObserver();
}

void AppleWeakProxy::StartPolling()
{
    if (fTarget)
    {
        fTarget->StartPolling();
    }
}

void AppleWeakProxy::StopPolling()
{
    if (fTarget)
    {
        fTarget->StopPolling();
    }
}

void AppleWeakProxy::LocationDidUpdate(const KitLocation& location)
{
    if (fTarget)
    {
        fTarget->LocationDidUpdate(location);
    }
}

void AppleWeakProxy::LocationDidFail(int code, const char* message)
{
    if (fTarget)
    {
        fTarget->LocationDidFail(code, message);
    }
}

void AppleWeakProxy::HeadingDidUpdate(double trueHeading, double magneticHeading)
{
    if (fTarget)
    {
        fTarget->HeadingDidUpdate(trueHeading, magneticHeading);
    }
}

} // namespace Kel
