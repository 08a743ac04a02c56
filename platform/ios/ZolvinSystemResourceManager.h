// Kel::ZolvinSystemResourceManager: the process-wide registry of sensor
// observers. A sensor starts when its first observer arrives and stops
// when the last one leaves (the start runs before the observer joins, the
// stop after it left); the location manager's reports fan out to the
// observers of "Location" and "Heading", device orientation changes to
// those of "Orientation".
//
// Keys: "Accelerometer", "Location", "Orientation", "Gyroscope",
// "Heading"; any other key has no observers and nothing happens for it.
//
// Fan-outs walk a copy of the observer set: an observer may switch sensors
// off while it is told (a location denial removes the location and heading
// observers), and one removed during a fan-out is not told afterwards.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_ZOLVINSYSTEMRESOURCEMANAGER_H
#define KEL_PLATFORM_IOS_ZOLVINSYSTEMRESOURCEMANAGER_H

#include "platform/ios/kit/KitLocationManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kel {

class ZolvinSensorObserver;

class ZolvinSystemResourceManager : private KitLocationDelegate
{
public:
    using ObserverPtr = std::shared_ptr<ZolvinSensorObserver>;

    static ZolvinSystemResourceManager& SharedInstance();

    static const char* AccelerometerKey() { return "Accelerometer"; }
    static const char* LocationKey() { return "Location"; }
    static const char* OrientationKey() { return "Orientation"; }
    static const char* GyroscopeKey() { return "Gyroscope"; }
    static const char* HeadingKey() { return "Heading"; }
    static bool IsValidKey(const std::string& key);

    bool ResourceAvailableForKey(const std::string& key) const;
    bool HasObserversForKey(const std::string& key) const;
    size_t ObserverCountForKey(const std::string& key) const;

    void AddObserver(const ObserverPtr& observer, const std::string& key);
    void RemoveObserver(const ZolvinSensorObserver* observer, const std::string& key);
    void RemoveObserversForKey(const std::string& key);
    void RemoveObservers();

private:
    ZolvinSystemResourceManager() = default;

    std::vector<ObserverPtr>* ObserversForKey(const std::string& key);
    void Start(const std::string& key, const ObserverPtr& observer, bool first);
    void Stop(const std::string& key, const ObserverPtr& observer, bool last);
    void OrientationDidChange();
    template <typename Tell>
    void FanOut(const char* key, Tell tell);

    // KitLocationDelegate
    void DidUpdateLocation(const KitLocation& location) override;
    void DidFail(int code, const char* message) override;
    void DidUpdateHeading(double trueHeading, double magneticHeading) override;

    std::map<std::string, std::vector<ObserverPtr>> fObserversByKey;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_ZOLVINSYSTEMRESOURCEMANAGER_H
