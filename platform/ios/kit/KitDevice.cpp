#include "platform/ios/kit/KitDevice.h"

#include <algorithm>
#include <cstring>

namespace Kel {

KitDevice& KitDevice::Shared()
{
    static KitDevice shared;
    return shared;
}

KitDevice::KitDevice()
:   fOrientation(kPortrait),
    fGenerating(0)
{
}

void KitDevice::SetOrientation(int orientation)
{
    if (orientation < kUnknown || orientation > kFaceDown || orientation == fOrientation)
    {
        return;
    }
    fOrientation = orientation;
    if (fAutorotation)
    {
        // A copy: the handler may replace itself.
        const std::function<void(int)> autorotation = fAutorotation;
        autorotation(orientation);
    }
    if (!IsGeneratingOrientationNotifications())
    {
        return;
    }
    const std::vector<Observer> observers = fObservers; // an observer may leave while called
    for (const Observer& o : observers)
    {
        o.f();
    }
}

int KitDevice::OrientationForName(const char* name)
{
    // Named as the game will see them: a device turned to landscape left
    // shows its right side up, which the engine calls landscapeRight.
    static const char* const kNames[] = { "unknown", "portrait", "portraitUpsideDown", "landscapeRight",
                                          "landscapeLeft", "faceUp", "faceDown" };
    for (int i = 1; name && i < (int)(sizeof kNames / sizeof kNames[0]); ++i)
    {
        if (0 == strcmp(kNames[i], name))
        {
            return i;
        }
    }
    return -1;
}

void KitDevice::AddOrientationObserver(const void* owner, std::function<void()> f)
{
    RemoveOrientationObserver(owner);
    fObservers.push_back(Observer{ owner, std::move(f) });
}

void KitDevice::RemoveOrientationObserver(const void* owner)
{
    fObservers.erase(std::remove_if(fObservers.begin(), fObservers.end(),
                                    [owner](const Observer& o) { return o.owner == owner; }),
                     fObservers.end());
}

void KitDevice::Reset()
{
    fOrientation = kPortrait;
    fGenerating = 0;
    fObservers.clear();
    fAutorotation = nullptr;
}

} // namespace Kel
