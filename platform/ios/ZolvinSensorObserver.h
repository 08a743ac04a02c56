// Kel::ZolvinSensorObserver: what an observer of the shared sensors may
// answer: orientation changes, gyroscope polling switches, positions,
// location failures and headings. Every message has an empty default; an
// observer conforms to gyroscope polling only when it says so.
#ifndef KEL_PLATFORM_IOS_ZOLVINSENSOROBSERVER_H
#define KEL_PLATFORM_IOS_ZOLVINSENSOROBSERVER_H

namespace Kel {

struct KitLocation;

class ZolvinSensorObserver
{
public:
    virtual ~ZolvinSensorObserver() = default;

    virtual void DidOrientationChange() {}
    virtual bool ConformsToGyroscopeObserver() const { return false; }
    virtual void StartPolling() {}
    virtual void StopPolling() {}
    virtual void LocationDidUpdate(const KitLocation&) {}
    virtual void LocationDidFail(int, const char*) {}
    virtual void HeadingDidUpdate(double, double) {}
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINSENSOROBSERVER_H
