// Kel::AppleWeakProxy: stands for an observer without keeping it alive.
// The sensor registry holds proxies strongly; the observer's owner
// invalidates its proxy when the observer goes, and every message to an
// invalidated proxy is dropped (a sensor still running until its
// observers are removed then reaches nothing).
#ifndef KEL_PLATFORM_IOS_APPLEWEAKPROXY_H
#define KEL_PLATFORM_IOS_APPLEWEAKPROXY_H

#include "platform/ios/ZolvinSensorObserver.h"

namespace Kel {

class AppleWeakProxy : public ZolvinSensorObserver
{
public:
    explicit AppleWeakProxy(ZolvinSensorObserver* target) : fTarget(target) {}

    ZolvinSensorObserver* GetTarget() const { return fTarget; }
    void Invalidate() { fTarget = nullptr; }

    void DidOrientationChange() override;
    bool ConformsToGyroscopeObserver() const override;
    void StartPolling() override;
    void StopPolling() override;
    void LocationDidUpdate(const KitLocation& location) override;
    void LocationDidFail(int code, const char* message) override;
    void HeadingDidUpdate(double trueHeading, double magneticHeading) override;

private:
    ZolvinSensorObserver* fTarget;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_APPLEWEAKPROXY_H
