// Kel::MPlatformDevice: the physical device as the engine sees it: identity
// texts for system.getInfo, the input-device manager, haptics, and the
// switches of the device's event sources. The platform owns exactly one and
// answers it from MPlatform::GetDevice for as long as the platform lives.
//
// The events themselves come from the host and go through the runtime; the
// device only tells the host which ones are wanted. A device starts with
// every notification off, begin and end are idempotent, and a device that
// goes away ends every notification still on.
#ifndef KEL_PLATFORM_MPLATFORMDEVICE_H
#define KEL_PLATFORM_MPLATFORMDEVICE_H

namespace Kel {

class PlatformInputDeviceManager;

class MPlatformDevice
{
public:
    // Named after the Lua event names; 10 and 11 are unused. Only 0 to 5
    // are event sources of the device itself.
    enum EventType
    {
        kUnknownEvent = -1,
        kOrientationEvent = 0,
        kAccelerometerEvent,
        kGyroscopeEvent,
        kLocationEvent,
        kHeadingEvent,
        kMultitouchEvent,
        kCollisionEvent,
        kPreCollisionEvent,
        kPostCollisionEvent,
        kParticleCollisionEvent,
        kKeyEvent = 12,
        kInputDeviceStatusEvent,
        kMouseEvent,

        kNumEventTypes
    };

    // GetUniqueIdentifier kinds (6 is never asked for).
    enum IdentifierType
    {
        kDeviceIdentifier = 0,
        kHardwareIdentifier,
        kOSIdentifier,
        kMacIdentifier,
        kUdidIdentifier,
        kIOSAdvertisingIdentifier,
        kReservedIdentifier,
        kIOSIdentifierForVendor,

        kNumIdentifierTypes
    };

    // GetEnvironment values.
    enum EnvironmentType
    {
        kSimulatorEnvironment = 0,
        kDeviceEnvironment,
        kBrowserEnvironment,
    };

    // Activate / Deactivate features (-1: a name the library does not know).
    enum Feature
    {
        kUnknownFeature = -1,
        kControllerUserInteraction = 0,
    };

public:
    // Texts are the device's (or static) and stay valid at least until the
    // next call; callers copy them at once.
    virtual const char* GetName() const = 0;
    virtual const char* GetManufacturer() const = 0;
    virtual const char* GetModel() const = 0;
    // Null when the device has no identifier of that kind.
    virtual const char* GetUniqueIdentifier(int identifierType) const = 0;
    virtual int GetEnvironment() const = 0;
    virtual const char* GetPlatformName() const = 0;
    virtual const char* GetPlatform() const = 0;
    virtual const char* GetPlatformVersion() const = 0;
    virtual const char* GetArchitectureInfo() const = 0;

    virtual PlatformInputDeviceManager& GetInputDeviceManager() = 0;

    // Haptic feedback of a type and style; with no type, the plain vibration.
    virtual void Vibrate(const char* hapticType, const char* hapticStyle) = 0;
    void Vibrate() { Vibrate(nullptr, nullptr); }

    virtual void BeginNotifications(int eventType) const = 0;
    virtual void EndNotifications(int eventType) const = 0;
    virtual bool DoesNotify(int eventType) const = 0;
    virtual bool HasEventSource(int eventType) const = 0;

    // Sample rates in Hz, already clamped by the system library.
    virtual void SetAccelerometerInterval(unsigned frequency) const = 0;
    virtual void SetGyroscopeInterval(unsigned frequency) const = 0;

    // True when the device handled the feature itself.
    virtual bool Activate(int feature) const = 0;
    virtual bool Deactivate(int feature) const = 0;

    virtual void SetLocationAccuracy(float meters) const = 0;
    virtual void SetLocationThreshold(float meters) const = 0;

    // A DeviceOrientation value.
    virtual int GetOrientation() const = 0;

protected:
    ~MPlatformDevice() = default;
};

} // namespace Kel

#endif // KEL_PLATFORM_MPLATFORMDEVICE_H
