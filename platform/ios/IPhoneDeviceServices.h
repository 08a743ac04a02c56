// Kel::IPhoneDeviceServices: the device object of the iOS platform.
//
// Identity: the machine's name, kernel and hardware; the device identifier
// (getInfo "deviceID") is the MD5, in 32 lowercase hex digits, of
// "ZolvinID", a random version-4 UUID kept in the game's user-defaults
// store: stable across runs of one game, different per game and machine,
// and not derived from the machine's own id (which is meant to stay
// private). There is no vendor identifier.
//
// Event sources: the switches the engine turns on and off, one bit per
// event type (bit 31 for -1). Orientation, accelerometer, gyroscope,
// location and heading are started and stopped through the shared sensor
// registry with the host view's observer (the accelerometer by making the
// application delegate the accelerometer's delegate). A sensor is a source
// only when one exists: SDL lists it, or replayed input names it.
//
// Haptics: nothing here can vibrate. Each request is mapped as a phone's
// feedback generators would take it and recorded (GetLastHaptic), so that
// tests see what a game asked for.
#ifndef KEL_PLATFORM_IOS_IPHONEDEVICESERVICES_H
#define KEL_PLATFORM_IOS_IPHONEDEVICESERVICES_H

#include "Platform/MPlatformDevice.h"
#include "platform/ios/AppleGameInputDeviceManager.h"

#include <string>

struct Kel_Allocator;

namespace Kel {

class AppleCommonPlatform;
class IPhoneHostView;

class IPhoneDeviceServices : public MPlatformDevice
{
public:
    // What a vibration request became.
    struct Haptic
    {
        enum Generator
        {
            kNone = 0,          // nothing asked yet
            kPlainVibration,    // the system's plain vibration
            kImpact,            // style: 0 light, 1 medium, 2 heavy, 3 soft, 4 rigid
            kSelection,
            kNotification,      // style: 0 success, 1 warning, 2 error
        };
        Generator generator;
        int style;
    };

    // The desired accuracy a location request gets for a distance in metres.
    enum LocationAccuracy
    {
        kAccuracyBest = 0,
        kAccuracyNearestTenMeters = 10,
        kAccuracyHundredMeters = 100,
        kAccuracyKilometer = 1000,
        kAccuracyThreeKilometers = 3000,
    };

    // The platform gives the store that keeps the device identifier.
    IPhoneDeviceServices(Kel_Allocator* allocator, IPhoneHostView* view, const AppleCommonPlatform& platform);
    ~IPhoneDeviceServices();

    IPhoneDeviceServices(const IPhoneDeviceServices&) = delete;
    IPhoneDeviceServices& operator=(const IPhoneDeviceServices&) = delete;

    // Engine orientation (DeviceOrientation) of a device orientation (1
    // portrait, 2 upside down, 3 landscape left, 4 landscape right, 5 face
    // up, 6 face down) and of an interface orientation (2 upside down, 3
    // landscape left, 4 landscape right, anything else portrait).
    static int OrientationForDeviceOrientation(int deviceOrientation);
    static int OrientationForInterfaceOrientation(int interfaceOrientation);
    // Answers the kept orientation and keeps the new device orientation's
    // when that is 1 to 6.
    int ExchangeOrientation(int deviceOrientation);

    static LocationAccuracy AccuracyForDistance(float meters);

public:
    const char* GetName() const override;
    const char* GetManufacturer() const override;
    const char* GetModel() const override;
    const char* GetUniqueIdentifier(int identifierType) const override;
    int GetEnvironment() const override;
    const char* GetPlatformName() const override;
    const char* GetPlatform() const override;
    const char* GetPlatformVersion() const override;
    const char* GetArchitectureInfo() const override;
    PlatformInputDeviceManager& GetInputDeviceManager() override;
    using MPlatformDevice::Vibrate;
    void Vibrate(const char* hapticType, const char* hapticStyle) override;
    void BeginNotifications(int eventType) const override;
    void EndNotifications(int eventType) const override;
    bool DoesNotify(int eventType) const override;
    bool HasEventSource(int eventType) const override;
    void SetAccelerometerInterval(unsigned frequency) const override;
    void SetGyroscopeInterval(unsigned frequency) const override;
    bool Activate(int feature) const override;
    bool Deactivate(int feature) const override;
    void SetLocationAccuracy(float meters) const override;
    void SetLocationThreshold(float meters) const override;
    int GetOrientation() const override;

    // What the device was asked, for tests.
    unsigned GetAccelerometerFrequency() const { return fAccelerometerFrequency; }
    unsigned GetGyroscopeFrequency() const { return fGyroscopeFrequency; }
    unsigned GetVibrateCount() const { return fVibrateCount; }
    const Haptic& GetLastHaptic() const { return fLastHaptic; }
    LocationAccuracy GetLocationAccuracy() const { return fLocationAccuracy; }
    float GetLocationThreshold() const { return fLocationThreshold; }

private:
    static bool IsTrackedType(int eventType) { return eventType >= -1 && eventType < kNumEventTypes; }
    static unsigned BitOf(int eventType) { return -1 == eventType ? 1u << 31 : 1u << eventType; }

    IPhoneHostView* fView;
    const AppleCommonPlatform& fPlatform;
    AppleGameInputDeviceManager fInputDeviceManager;
    mutable unsigned fTracked; // one bit per event type
    mutable int fOrientation;  // kept while orientation events are on, else 0
    mutable unsigned fAccelerometerFrequency;
    mutable unsigned fGyroscopeFrequency;
    mutable LocationAccuracy fLocationAccuracy;
    mutable float fLocationThreshold;
    unsigned fVibrateCount;
    Haptic fLastHaptic;
    std::string fName;
    std::string fVersion;
    std::string fArchitecture;
    mutable std::string fDeviceId; // made on first request
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEDEVICESERVICES_H
