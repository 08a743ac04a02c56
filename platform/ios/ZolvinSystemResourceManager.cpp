/*
 * Keeps one observer list per sensor key in a single shared instance. Each sensor's source is
 * switched on when the first observer arrives and off when the last one leaves. AddObserver and
 * RemoveObserver reject unknown keys and duplicates, then call Start or Stop, telling them whether
 * the list was or has become empty. Start and Stop drive the device, motion or location source for
 * that key. Source callbacks come back through OrientationDidChange and the location methods,
 * which FanOut passes to each observer still listed.
 */
#include "platform/ios/ZolvinSystemResourceManager.h"

#include "platform/ios/ZolvinSensorObserver.h"
#include "platform/ios/kit/KitDevice.h"
#include "platform/ios/kit/KitMotionManager.h"

#include <algorithm>

namespace Kel {

ZolvinSystemResourceManager& ZolvinSystemResourceManager::SharedInstance()
{
    // Made on first call and shared by all callers afterwards.
    static ZolvinSystemResourceManager shared;
    return shared;
}

bool ZolvinSystemResourceManager::IsValidKey(const std::string& key)
{
    return key == AccelerometerKey() || key == LocationKey() || key == OrientationKey() || key == GyroscopeKey() ||
           key == HeadingKey();
}

bool ZolvinSystemResourceManager::ResourceAvailableForKey(const std::string& key) const
{
    if (!IsValidKey(key))
    {
        return false;
    }
    // Only the gyroscope depends on the hardware; every other valid key reports available.
    return key == GyroscopeKey() ? KitMotionManager::Shared().IsGyroAvailable() : true;
}

std::vector<ZolvinSystemResourceManager::ObserverPtr>* ZolvinSystemResourceManager::ObserversForKey(const std::string& key)
{
    // operator[] makes an empty list the first time a valid key is used; unknown keys get null and
    // add no entry.
    return IsValidKey(key) ? &fObserversByKey[key] : nullptr;
}

bool ZolvinSystemResourceManager::HasObserversForKey(const std::string& key) const
{
    return ObserverCountForKey(key) > 0;
}

size_t ZolvinSystemResourceManager::ObserverCountForKey(const std::string& key) const
{
    // Uses find, not operator[], so a count query never inserts; an unknown key counts zero.
    auto it = fObserversByKey.find(key);
    return it == fObserversByKey.end() ? 0 : it->second.size();
}

void ZolvinSystemResourceManager::AddObserver(const ObserverPtr& observer, const std::string& key)
{
    std::vector<ObserverPtr>* set = ObserversForKey(key);
    if (!set || !observer)
    {
        return;
    }
    // A duplicate is dropped before Start, so a sensor is never started twice for one observer.
    if (std::find(set->begin(), set->end(), observer) != set->end())
    {
        return; // a set holds each observer once
    }
    // first is read before the push, so it is true only when this observer opens the list.
    Start(key, observer, set->empty());
    set->push_back(observer);
}

void ZolvinSystemResourceManager::RemoveObserver(const ZolvinSensorObserver* observer, const std::string& key)
{
    std::vector<ObserverPtr>* set = ObserversForKey(key);
    if (!set)
    {
        return;
    }
    // Matched by raw pointer, because the caller passes a plain observer pointer.
    auto it = std::find_if(set->begin(), set->end(), [observer](const ObserverPtr& o) { return o.get() == observer; });
    if (it == set->end())
    {
        return;
    }
    // Kept before erase, because Stop still needs the observer after the list lets go of it.
    ObserverPtr removed = *it;
    set->erase(it);
    // last is true only when this removal emptied the list.
    Stop(key, removed, set->empty());
}

void ZolvinSystemResourceManager::RemoveObserversForKey(const std::string& key)
{
    std::vector<ObserverPtr>* set = ObserversForKey(key);
    if (!set)
    {
        return;
    }
    std::vector<ObserverPtr> former;
    // The stored list is emptied before any Stop runs; each former observer is then stopped with
    // last set.
    former.swap(*set);
    for (const ObserverPtr& o : former)
    {
        Stop(key, o, true);
    }
}

void ZolvinSystemResourceManager::RemoveObservers()
{
    for (const char* key : { AccelerometerKey(), LocationKey(), OrientationKey(), GyroscopeKey(), HeadingKey() })
    {
        RemoveObserversForKey(key);
    }
}

void ZolvinSystemResourceManager::Start(const std::string& key, const ObserverPtr& observer, bool first)
{
    // The accelerometer key has no branch here or in Stop, so its observers are only listed.
    if (key == OrientationKey())
    {
        if (first)
        {
            KitDevice& device = KitDevice::Shared();
            device.BeginGeneratingOrientationNotifications();
            // Registered under this object, which is the handle Stop uses to remove it.
            device.AddOrientationObserver(this, [this]() { OrientationDidChange(); });
        }
    }
    else if (key == GyroscopeKey())
    {
        KitMotionManager& motion = KitMotionManager::Shared();
        if (!motion.IsGyroAvailable())
        {
            // Without a gyroscope nothing starts; Stop returns at the same check, so the two stay
            // paired.
            return;
        }
        if (first)
        {
            motion.StartGyroUpdates();
        }
        // Polling starts for each conforming observer, not only the first one.
        if (observer->ConformsToGyroscopeObserver())
        {
            observer->StartPolling();
        }
    }
    else if (key == LocationKey())
    {
        if (first)
        {
            KitLocationManager& location = KitLocationManager::Shared();
            // This object becomes the location delegate, so fixes and failures reach
            // DidUpdateLocation and DidFail.
            location.SetDelegate(this);
            location.SetDesiredAccuracy(0.0); // best
            location.StartUpdatingLocation();
        }
    }
    else if (key == HeadingKey())
    {
        if (first)
        {
            KitLocationManager& location = KitLocationManager::Shared();
            location.SetDelegate(this);
            // Heading updates start only when a heading source exists; the delegate is set
            // regardless.
            if (location.HasHeadingSource())
            {
                location.StartUpdatingHeading();
            }
        }
    }
}

void ZolvinSystemResourceManager::Stop(const std::string& key, const ObserverPtr& observer, bool last)
{
    if (key == OrientationKey())
    {
        if (last)
        {
            KitDevice& device = KitDevice::Shared();
            // The observer is removed before notifications end, matching the reverse of Start.
            device.RemoveOrientationObserver(this);
            device.EndGeneratingOrientationNotifications();
        }
    }
    else if (key == GyroscopeKey())
    {
        KitMotionManager& motion = KitMotionManager::Shared();
        if (!motion.IsGyroAvailable())
        {
            return;
        }
        if (last)
        {
            motion.StopGyroUpdates();
        }
        if (observer->ConformsToGyroscopeObserver())
        {
            // Each conforming observer stops its own polling, even when others remain.
            observer->StopPolling();
        }
    }
    else if (key == LocationKey())
    {
        if (last)
        {
            KitLocationManager::Shared().StopUpdatingLocation();
        }
    }
    else if (key == HeadingKey())
    {
        if (last)
        {
            KitLocationManager::Shared().StopUpdatingHeading();
        }
    }
}

template <typename Tell>
void ZolvinSystemResourceManager::FanOut(const char* key, Tell tell)
{
    // A copy: an observer may switch sensors off while it is told (a
    // location denial removes the location observers). One that left
    // during the walk is not told.
    const std::vector<ObserverPtr> observers = fObserversByKey[key];
    for (const ObserverPtr& o : observers)
    {
        // The live list is read again at each step. Example: if A's message removes B, then B is
        // skipped.
        const std::vector<ObserverPtr>& now = fObserversByKey[key];
        if (std::find(now.begin(), now.end(), o) != now.end())
        {
            tell(*o);
        }
    }
}

void ZolvinSystemResourceManager::OrientationDidChange()
{
    FanOut(OrientationKey(), [](ZolvinSensorObserver& o) { o.DidOrientationChange(); });
}

void ZolvinSystemResourceManager::DidUpdateLocation(const KitLocation& location)
{
    FanOut(LocationKey(), [&](ZolvinSensorObserver& o) { o.LocationDidUpdate(location); });
}

void ZolvinSystemResourceManager::DidFail(int code, const char* message)
{
    // Failures go to the location observers, which may remove themselves during the walk.
    FanOut(LocationKey(), [&](ZolvinSensorObserver& o) { o.LocationDidFail(code, message); });
}

void ZolvinSystemResourceManager::DidUpdateHeading(double trueHeading, double magneticHeading)
{
    // Both headings are passed through to each heading observer unchanged.
    FanOut(HeadingKey(), [&](ZolvinSensorObserver& o) { o.HeadingDidUpdate(trueHeading, magneticHeading); });
}

} // namespace Kel
