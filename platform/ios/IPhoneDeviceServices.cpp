#include "platform/ios/IPhoneDeviceServices.h"

#include "DeviceOrientation.h"
#include "platform/ios/IPhoneHostView.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/utsname.h>
#include <unistd.h>

namespace Kel {

IPhoneDeviceServices::IPhoneDeviceServices(Kel_Allocator* allocator, IPhoneHostView* view)
:   fView(view),
    fInputDeviceManager(allocator),
    fTracked(0),
    fAccelerometerFrequency(0),
    fGyroscopeFrequency(0),
    fLocationAccuracy(0.0f),
    fLocationThreshold(0.0f),
    fVibrateCount(0)
{
    char host[256] = "";
    gethostname(host, sizeof(host) - 1);
    fName = host;

    struct utsname info;
    if (0 == uname(&info))
    {
        fVersion = info.release;
        fArchitecture = info.machine;
    }

    // A stable identifier of this machine, not the machine id itself.
    std::ifstream machineId("/etc/machine-id");
    std::string id;
    if (machineId >> id && !id.empty())
    {
        uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : id)
        {
            hash = (hash ^ c) * 1099511628211ull;
        }
        char text[32];
        snprintf(text, sizeof(text), "%016llx", (unsigned long long)hash);
        fDeviceId = text;
    }
}

IPhoneDeviceServices::~IPhoneDeviceServices()
{
    for (int type = 0; type < kNumEventTypes; ++type)
    {
        EndNotifications(type);
    }
}

const char* IPhoneDeviceServices::GetName() const
{
    return fName.c_str();
}

const char* IPhoneDeviceServices::GetManufacturer() const
{
    return "Linux";
}

const char* IPhoneDeviceServices::GetModel() const
{
    return "Desktop";
}

const char* IPhoneDeviceServices::GetUniqueIdentifier(int identifierType) const
{
    switch (identifierType)
    {
        case kDeviceIdentifier:
        case kIOSIdentifierForVendor:
            return fDeviceId.empty() ? nullptr : fDeviceId.c_str();
        default:
            return nullptr;
    }
}

int IPhoneDeviceServices::GetEnvironment() const
{
    return kDeviceEnvironment;
}

const char* IPhoneDeviceServices::GetPlatformName() const
{
    return "Linux";
}

const char* IPhoneDeviceServices::GetPlatform() const
{
    return "linux";
}

const char* IPhoneDeviceServices::GetPlatformVersion() const
{
    return fVersion.c_str();
}

const char* IPhoneDeviceServices::GetArchitectureInfo() const
{
    return fArchitecture.c_str();
}

PlatformInputDeviceManager& IPhoneDeviceServices::GetInputDeviceManager()
{
    return fInputDeviceManager;
}

void IPhoneDeviceServices::Vibrate(const char*, const char*)
{
    ++fVibrateCount; // nothing here can vibrate
}

void IPhoneDeviceServices::BeginNotifications(int eventType) const
{
    if (!IsValidType(eventType) || DoesNotify(eventType))
    {
        return;
    }
    fTracked |= 1u << eventType;
    if (kMultitouchEvent == eventType && fView)
    {
        fView->SetMultipleTouchEnabled(true);
    }
}

void IPhoneDeviceServices::EndNotifications(int eventType) const
{
    if (!IsValidType(eventType) || !DoesNotify(eventType))
    {
        return;
    }
    fTracked &= ~(1u << eventType);
    if (kMultitouchEvent == eventType && fView)
    {
        fView->SetMultipleTouchEnabled(false);
    }
}

bool IPhoneDeviceServices::DoesNotify(int eventType) const
{
    return IsValidType(eventType) && 0 != (fTracked & (1u << eventType));
}

bool IPhoneDeviceServices::HasEventSource(int eventType) const
{
    switch (eventType)
    {
        case kOrientationEvent:
        case kMultitouchEvent:
        case kKeyEvent:
        case kInputDeviceStatusEvent:
        case kMouseEvent:
            return true;
        default:
            return false; // no motion, location or heading sensors
    }
}

void IPhoneDeviceServices::SetAccelerometerInterval(unsigned frequency) const
{
    fAccelerometerFrequency = frequency;
}

void IPhoneDeviceServices::SetGyroscopeInterval(unsigned) const
{
    // No gyroscope.
}

bool IPhoneDeviceServices::Activate(int) const
{
    return false;
}

bool IPhoneDeviceServices::Deactivate(int) const
{
    return false;
}

void IPhoneDeviceServices::SetLocationAccuracy(float meters) const
{
    fLocationAccuracy = meters;
}

void IPhoneDeviceServices::SetLocationThreshold(float meters) const
{
    fLocationThreshold = meters;
}

int IPhoneDeviceServices::GetOrientation() const
{
    return DeviceOrientation::kPortrait;
}

} // namespace Kel
