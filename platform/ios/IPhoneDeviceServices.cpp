/*
 * Provides the platform's device object. It reads the host name, kernel release and machine type
 * from the operating system, and answers fixed strings for manufacturer, model and platform. Each
 * event switch is one bit in fTracked. BeginNotifications and EndNotifications act only when that
 * bit flips, attaching or detaching the host view's sensor observer in the shared resource
 * manager, the motion manager's accelerometer delegate, or multitouch on the view. The device
 * identifier is built on first request from a UUID kept in user defaults and hashed through the
 * platform's crypto. Vibration requests are only mapped and recorded.
 */
#include "platform/ios/IPhoneDeviceServices.h"

#include "Core/DeviceOrientation.h"
#include "Core/Log.h"
#include "Platform/MCrypto.h"
#include "platform/ios/AppleCommonPlatform.h"
#include "platform/ios/IPhoneHostView.h"
#include "platform/ios/ZolvinSensorObserver.h"
#include "platform/ios/ZolvinSystemResourceManager.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitApplicationDelegate.h"
#include "platform/ios/kit/KitDevice.h"
#include "platform/ios/kit/KitLocationManager.h"
#include "platform/ios/kit/KitMotionManager.h"
#include "platform/ios/kit/KitUserDefaults.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Kel {

namespace {

// User-defaults key that holds the UUID the device identifier is hashed from. Renaming it gives
// every existing install a new identifier.
const char kIdentifierKey[] = "ZolvinID";

// A random (version 4) UUID in the usual upper-case text form.
std::string NewUUIDString()
{
    unsigned char bytes[16] = {};
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so it is called until all 16 are filled. A zero
    // or negative result stops the loop early.
    while (filled < sizeof(bytes))
    {
        const ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (n <= 0)
        {
            break;
        }
        filled += (size_t)n;
    }
    // When getrandom fell short, all 16 bytes are read again from /dev/urandom, starting at the
    // first byte.
    if (filled < sizeof(bytes))
    {
        std::ifstream random("/dev/urandom", std::ios::binary);
        random.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    }
    // Byte 6 keeps its low nibble under a high nibble of 4, so 0xA7 becomes 0x47. Byte 8 gets top
    // bits 10, so 0xFF becomes 0xBF.
    bytes[6] = (unsigned char)((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = (unsigned char)((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminator make 37 characters.
    char text[37];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
             bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
             bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Only device codes 1 to 6 map to a real orientation. Anything else, 0 included, gives kUnknown,
// which ExchangeOrientation and GetOrientation treat as "no usable reading".
int EngineOrientation(int deviceOrientation)
{
    switch (deviceOrientation)
    {
        case 1: return DeviceOrientation::kPortrait;
        case 2: return DeviceOrientation::kPortraitUpsideDown;
        case 3: return DeviceOrientation::kLandscapeRight; // the device turned left shows the right side up
        case 4: return DeviceOrientation::kLandscapeLeft;
        case 5: return DeviceOrientation::kFaceUp;
        case 6: return DeviceOrientation::kFaceDown;
        default: return DeviceOrientation::kUnknown;
    }
}

// The application delegate answers the accelerometer's samples.
KitAccelerometerDelegate* AccelerometerDelegate()
{
    // Null when there is no delegate or when it is not an accelerometer delegate.
    // BeginNotifications then installs that null.
    return dynamic_cast<KitAccelerometerDelegate*>(KitApplication::Shared().GetDelegate());
}

} // anonymous namespace

IPhoneDeviceServices::IPhoneDeviceServices(Kel_Allocator* allocator, IPhoneHostView* view,
                                           const AppleCommonPlatform& platform)
:   fView(view),
    fPlatform(platform),
    fInputDeviceManager(allocator),
    fTracked(0),
    fOrientation(DeviceOrientation::kUnknown),
    fAccelerometerFrequency(0),
    fGyroscopeFrequency(0),
    fLocationAccuracy(kAccuracyBest),
    fLocationThreshold(0.0f),
    fVibrateCount(0),
    fLastHaptic{ Haptic::kNone, 0 }
{
    char host[256] = "";
    // Passing one byte less than the buffer keeps its zeroed last byte as a terminator, even if
    // the name is cut short.
    gethostname(host, sizeof(host) - 1);
    fName = host;

    struct utsname info;
    // If uname fails, version and architecture stay empty, and their getters answer empty strings.
    if (0 == uname(&info))
    {
        fVersion = info.release;
        fArchitecture = info.machine;
    }
}

IPhoneDeviceServices::~IPhoneDeviceServices()
{
    // Starts at -1 because -1 is a tracked type (bit 31). EndNotifications does nothing for
    // switches that are already off.
    for (int type = -1; type < kNumEventTypes; ++type)
    {
        EndNotifications(type);
    }
    fView = nullptr;
}

int IPhoneDeviceServices::OrientationForDeviceOrientation(int deviceOrientation)
{
    return EngineOrientation(deviceOrientation);
}

int IPhoneDeviceServices::OrientationForInterfaceOrientation(int interfaceOrientation)
{
    switch (interfaceOrientation)
    {
        case 2: return DeviceOrientation::kPortraitUpsideDown;
        case 3: return DeviceOrientation::kLandscapeRight;
        case 4: return DeviceOrientation::kLandscapeLeft;
        default: return DeviceOrientation::kPortrait;
    }
}

// Example: with kPortrait kept, code 7 maps to kUnknown. The kept value stays and kPortrait is
// returned. With code 4, kPortrait is returned and kLandscapeLeft is kept.
int IPhoneDeviceServices::ExchangeOrientation(int deviceOrientation)
{
    const int kept = fOrientation;
    const int mapped = EngineOrientation(deviceOrientation);
    if (DeviceOrientation::kUnknown != mapped)
    {
        fOrientation = mapped;
    }
    return kept;
}

IPhoneDeviceServices::LocationAccuracy IPhoneDeviceServices::AccuracyForDistance(float meters)
{
    // Compared as whole metres: for a distance that is not negative, its
    // whole part is under n exactly when the distance is. NaN counts as 0.
    const float whole = meters > 0.0f ? meters : 0.0f;
    // Example: 250.7 fails the first two tests and passes whole < 1000, giving
    // kAccuracyHundredMeters. Any value of 3000 or more gives three kilometres.
    if (whole < 10)
    {
        return kAccuracyBest;
    }
    if (whole < 100)
    {
        return kAccuracyNearestTenMeters;
    }
    if (whole < 1000)
    {
        return kAccuracyHundredMeters;
    }
    if (whole < 3000)
    {
        return kAccuracyKilometer;
    }
    return kAccuracyThreeKilometers;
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
    // Both accepted types answer the same identifier.
    if (kDeviceIdentifier != identifierType && kHardwareIdentifier != identifierType)
    {
        return nullptr; // no vendor, advertising or hardware identifiers here
    }
    // The identifier is cached in the mutable fDeviceId. Every failure path below leaves it empty,
    // so a later call tries again.
    if (fDeviceId.empty())
    {
        // Insert-if-absent and read back in one transaction: two instances
        // started together agree on one identifier.
        KitUserDefaults::Value made = KitUserDefaults::Value::Text(NewUUIDString());
        KitUserDefaults::Value stored;
        std::string error;
        const MCrypto* crypto = fPlatform.GetCrypto();
        // Gives up if there is no crypto, if the store does not report the key found after the
        // add, or if the stored value is neither text nor bytes.
        if (!crypto
            || KitUserDefaults::kFound != fPlatform.GetUserDefaults().AddObjectIfAbsent(kIdentifierKey, made, stored, error)
            || ("string" != stored.type && "bytes" != stored.type))
        {
            return nullptr; // asked again next time
        }
        unsigned char digest[MCrypto::kMaxDigestLength];
        // The hash covers the stored value, not the freshly made one. An identifier written by an
        // earlier run therefore hashes to the same result.
        if (!crypto->CalculateDigest(MCrypto::kMD5, { stored.bytes.data(), stored.bytes.size() }, digest))
        {
            return nullptr;
        }
        char hex[2 * 16 + 1];
        // Each of the first 16 digest bytes becomes two lowercase hex digits. Each snprintf's
        // trailing zero is overwritten by the next pair, and the last one terminates the
        // 32-character string.
        for (int i = 0; i < 16; ++i)
        {
            snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        }
        fDeviceId = hex;
    }
    return fDeviceId.c_str();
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

void IPhoneDeviceServices::Vibrate(const char* hapticType, const char* hapticStyle)
{
    // Counted before any mapping, so null and invalid types count too.
    ++fVibrateCount;
    const auto is = [](const char* text, const char* name) { return text && 0 == strcmp(text, name); };
    // Plain vibration is what remains for a null type or an unrecognised type.
    Haptic haptic = { Haptic::kPlainVibration, 0 };
    if (is(hapticType, "impact"))
    {
        haptic.generator = Haptic::kImpact;
        // A null or unrecognised impact style falls back to 1.
        haptic.style = is(hapticStyle, "light") ? 0
                       : is(hapticStyle, "heavy") ? 2
                       : is(hapticStyle, "soft") ? 3
                       : is(hapticStyle, "rigid") ? 4 : 1;
    }
    else if (is(hapticType, "selection"))
    {
        haptic.generator = Haptic::kSelection;
    }
    else if (is(hapticType, "notification"))
    {
        haptic.generator = Haptic::kNotification;
        // Anything besides warning or error, null included, gives style 0.
        haptic.style = is(hapticStyle, "warning") ? 1 : is(hapticStyle, "error") ? 2 : 0;
    }
    else if (hapticType)
    {
        // The request is still recorded as a plain vibration after the warning.
        Kel_LogDiagnostic("WARNING: invalid hapticType\n");
    }
    fLastHaptic = haptic; // nothing here can vibrate
}

void IPhoneDeviceServices::BeginNotifications(int eventType) const
{
    // Turning on a switch that is already on, or an untracked type, does nothing, so repeated
    // calls never add an observer twice.
    if (!IsTrackedType(eventType) || DoesNotify(eventType))
    {
        return;
    }
    // The bit is set before the switch, so DoesNotify reports true even when there is no view or
    // observer to attach.
    fTracked |= BitOf(eventType);
    ZolvinSystemResourceManager& resources = ZolvinSystemResourceManager::SharedInstance();
    const std::shared_ptr<ZolvinSensorObserver> observer = fView ? fView->GetSensorObserver() : nullptr;
    switch (eventType)
    {
        case kOrientationEvent:
            if (observer)
            {
                resources.AddObserver(observer, ZolvinSystemResourceManager::OrientationKey());
            }
            // Seeds the kept orientation from the device's current one. This is kUnknown when the
            // device reports a code outside 1 to 6.
            fOrientation = EngineOrientation(KitDevice::Shared().GetOrientation());
            break;
        case kAccelerometerEvent:
            KitMotionManager::Shared().SetAccelerometerDelegate(AccelerometerDelegate());
            break;
        case kGyroscopeEvent:
            if (observer)
            {
                resources.AddObserver(observer, ZolvinSystemResourceManager::GyroscopeKey());
            }
            break;
        case kLocationEvent:
            if (observer)
            {
                resources.AddObserver(observer, ZolvinSystemResourceManager::LocationKey());
            }
            break;
        case kHeadingEvent:
            if (observer)
            {
                resources.AddObserver(observer, ZolvinSystemResourceManager::HeadingKey());
            }
            break;
        case kMultitouchEvent:
            // Without a view, multitouch is only marked on.
            if (fView)
            {
                fView->SetMultipleTouchEnabled(true);
            }
            break;
        default:
            break;
    }
}

void IPhoneDeviceServices::EndNotifications(int eventType) const
{
    // Ending a switch that is off does nothing. This is what lets the destructor sweep every type.
    if (!IsTrackedType(eventType) || !DoesNotify(eventType))
    {
        return;
    }
    fTracked &= ~BitOf(eventType);
    ZolvinSystemResourceManager& resources = ZolvinSystemResourceManager::SharedInstance();
    const std::shared_ptr<ZolvinSensorObserver> observer = fView ? fView->GetSensorObserver() : nullptr;
    switch (eventType)
    {
        case kOrientationEvent:
            if (observer)
            {
                // Removal takes the raw pointer, while adding took the shared pointer.
                resources.RemoveObserver(observer.get(), ZolvinSystemResourceManager::OrientationKey());
            }
            // Until orientation events are on again, ExchangeOrientation answers kUnknown first.
            fOrientation = DeviceOrientation::kUnknown;
            break;
        case kAccelerometerEvent:
        {
            KitMotionManager::Shared().SetAccelerometerDelegate(nullptr);
            // The next stream starts again without an event.
            if (KitApplicationDelegate* app = KitApplication::Shared().GetDelegate())
            {
                app->AccelerometerStreamEnded();
            }
            break;
        }
        case kGyroscopeEvent:
            if (observer)
            {
                resources.RemoveObserver(observer.get(), ZolvinSystemResourceManager::GyroscopeKey());
            }
            break;
        case kLocationEvent:
            if (observer)
            {
                resources.RemoveObserver(observer.get(), ZolvinSystemResourceManager::LocationKey());
            }
            break;
        case kHeadingEvent:
            if (observer)
            {
                resources.RemoveObserver(observer.get(), ZolvinSystemResourceManager::HeadingKey());
            }
            break;
        case kMultitouchEvent:
            if (fView)
            {
                fView->SetMultipleTouchEnabled(false);
            }
            break;
        default:
            break;
    }
}

bool IPhoneDeviceServices::DoesNotify(int eventType) const
{
    return IsTrackedType(eventType) && 0 != (fTracked & BitOf(eventType));
}

bool IPhoneDeviceServices::HasEventSource(int eventType) const
{
    // Orientation, multitouch, key, input-device status and mouse always count as sources. Sensors
    // count only when their managers report one.
    switch (eventType)
    {
        case kOrientationEvent:
        case kMultitouchEvent:
        case kKeyEvent:
        case kInputDeviceStatusEvent:
        case kMouseEvent: // a desktop has a mouse
            return true;
        case kAccelerometerEvent:
            return KitMotionManager::Shared().IsAccelerometerAvailable();
        case kGyroscopeEvent:
            return ZolvinSystemResourceManager::SharedInstance().ResourceAvailableForKey(
                ZolvinSystemResourceManager::GyroscopeKey());
        case kLocationEvent:
            return KitLocationManager::Shared().HasLocationSource();
        case kHeadingEvent:
            return KitLocationManager::Shared().HasHeadingSource();
        default:
            return false;
    }
}

void IPhoneDeviceServices::SetAccelerometerInterval(unsigned frequency) const
{
    fAccelerometerFrequency = frequency;
    // A frequency of 0 is recorded but leaves the update interval as it was. Example: 60 gives an
    // interval of 1/60 s, about 0.0167 s.
    if (frequency > 0)
    {
        KitMotionManager::Shared().SetAccelerometerUpdateInterval(1.0 / frequency);
    }
}

void IPhoneDeviceServices::SetGyroscopeInterval(unsigned frequency) const
{
    // Kept even before a gyroscope appears: a scripted one may be named
    // after the game set its rate.
    fGyroscopeFrequency = frequency;
    if (frequency > 0)
    {
        KitMotionManager::Shared().SetGyroUpdateInterval(1.0 / frequency);
    }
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
    fLocationAccuracy = AccuracyForDistance(meters);
    // The enum's value is its distance in metres, so the location manager receives 0, 10, 100,
    // 1000 or 3000.
    KitLocationManager::Shared().SetDesiredAccuracy((double)fLocationAccuracy);
}

void IPhoneDeviceServices::SetLocationThreshold(float meters) const
{
    fLocationThreshold = meters;
    KitLocationManager::Shared().SetDistanceFilter(meters);
}

int IPhoneDeviceServices::GetOrientation() const
{
    const int device = EngineOrientation(KitDevice::Shared().GetOrientation());
    // When the device code is outside 1 to 6, interface orientation 1 falls through to the default
    // case, giving portrait.
    return DeviceOrientation::kUnknown != device ? device : OrientationForInterfaceOrientation(1);
}

} // namespace Kel
