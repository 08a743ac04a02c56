// Kel::IPhoneDeviceServices: the device object of the iOS platform. Identity
// comes from the machine (host name, kernel, hardware); the event sources it
// can switch are those the host feeds (orientation, multitouch, keys, mouse
// and input-device status); this system has no motion or location sensors,
// so it answers that it has no such sources, and no haptics.
#ifndef KEL_PLATFORM_IOS_IPHONEDEVICESERVICES_H
#define KEL_PLATFORM_IOS_IPHONEDEVICESERVICES_H

#include "Platform/MPlatformDevice.h"
#include "Stub/StubInputDevices.h"

#include <string>

struct Kel_Allocator;

namespace Kel {

class IPhoneHostView;

class IPhoneDeviceServices : public MPlatformDevice
{
public:
    IPhoneDeviceServices(Kel_Allocator* allocator, IPhoneHostView* view);
    ~IPhoneDeviceServices();

    IPhoneDeviceServices(const IPhoneDeviceServices&) = delete;
    IPhoneDeviceServices& operator=(const IPhoneDeviceServices&) = delete;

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

    unsigned GetAccelerometerFrequency() const { return fAccelerometerFrequency; }
    unsigned GetVibrateCount() const { return fVibrateCount; }

private:
    static bool IsValidType(int eventType) { return eventType >= 0 && eventType < kNumEventTypes; }

    IPhoneHostView* fView;
    PlatformInputDeviceManager fInputDeviceManager;
    mutable unsigned fTracked; // one bit per event type
    mutable unsigned fAccelerometerFrequency;
    mutable unsigned fGyroscopeFrequency;
    mutable float fLocationAccuracy;
    mutable float fLocationThreshold;
    unsigned fVibrateCount;
    std::string fName;
    std::string fVersion;
    std::string fArchitecture;
    std::string fDeviceId;
};

} // namespace Kel

#endif // KEL_PLATFORM_IOS_IPHONEDEVICESERVICES_H
