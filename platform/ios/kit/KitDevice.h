// Kel::KitDevice: the device's physical orientation, the counterpart of
// the current device with its orientation notifications.
//
// The orientation is what replayed input says ("orientation faceUp"),
// portrait until then. Each change is first handed to the application's
// autorotation (the interface turns to it when the application supports
// it), whether or not anyone asked for notifications, and then to the
// observers while notifications are being generated.
//
// Main thread only.
#ifndef KEL_PLATFORM_IOS_KIT_KITDEVICE_H
#define KEL_PLATFORM_IOS_KIT_KITDEVICE_H

#include <functional>
#include <vector>

namespace Kel {

class KitDevice
{
public:
    // The device orientations: 0 unknown, 1 portrait, 2 portrait upside
    // down, 3 landscape left, 4 landscape right, 5 face up, 6 face down.
    enum Orientation
    {
        kUnknown = 0,
        kPortrait,
        kPortraitUpsideDown,
        kLandscapeLeft,
        kLandscapeRight,
        kFaceUp,
        kFaceDown,
    };

    static KitDevice& Shared();

    int GetOrientation() const { return fOrientation; }
    // Calls the observers when it changed and notifications are on.
    void SetOrientation(int orientation);
    // The device orientation for the name the game sees it by (the
    // engine's: "landscapeRight" is the device turned to landscape left);
    // -1 when unknown.
    static int OrientationForName(const char* name);

    // Nested: each begin needs its end.
    void BeginGeneratingOrientationNotifications() { ++fGenerating; }
    void EndGeneratingOrientationNotifications() { fGenerating = fGenerating > 0 ? fGenerating - 1 : 0; }
    bool IsGeneratingOrientationNotifications() const { return fGenerating > 0; }

    void AddOrientationObserver(const void* owner, std::function<void()> f);
    void RemoveOrientationObserver(const void* owner);

    // The application's autorotation, called with the new orientation on
    // every change before the observers (an empty function: none).
    void SetAutorotationHandler(std::function<void(int)> f) { fAutorotation = std::move(f); }

    void Reset();

private:
    KitDevice();

    struct Observer
    {
        const void* owner;
        std::function<void()> f;
    };

    int fOrientation;
    int fGenerating;
    std::vector<Observer> fObservers;
    std::function<void(int)> fAutorotation;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_KIT_KITDEVICE_H
