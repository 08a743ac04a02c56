// The device object: its identifier (stable, per game, shared by instances
// that start together), what a vibration request becomes, the orientation
// tables, the location-accuracy buckets and the event-source switches.
#include "PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Core/DeviceOrientation.h"
#include "Platform/MCrypto.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/IPhoneDeviceServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>

using Kel::IPhoneDeviceServices;
using Kel::MPlatformDevice;
using KelTest::TempTree;

namespace {

// Downcasts the platform's device so the tests can reach accessors such as GetLastHaptic and
// ExchangeOrientation; the platform's device must be an IPhoneDeviceServices.
IPhoneDeviceServices& Device(const Kel::IPhoneAppPlatform& p)
{
    return static_cast<IPhoneDeviceServices&>(p.GetDevice());
}

std::string Md5Hex(const Kel::MCrypto& crypto, const std::string& text)
{
    unsigned char digest[Kel::MCrypto::kMaxDigestLength];
    EXPECT_TRUE(crypto.CalculateDigest(Kel::MCrypto::kMD5, { text.data(), text.size() }, digest));
    // The 16 digest bytes become 32 hex digits; each snprintf of size 3 writes two digits and a
    // terminator that the next pass overwrites, so only the last terminator stays, at hex[32].
    char hex[33];
    for (int i = 0; i < 16; ++i)
    {
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    }
    return hex;
}

} // anonymous namespace

// The identifier is the lowercase hex MD5 of an uppercase version-4 UUID kept in the "app"
// preferences under "ZolvinID".
TEST(DeviceServices, TheIdentifierIsTheMd5OfTheStoredZolvinId)
{
    TempTree tree;
    std::string first;
    {
        Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
        const char* id = p.GetDevice().GetUniqueIdentifier(MPlatformDevice::kDeviceIdentifier);
        ASSERT_NE(nullptr, id);
        first = id;
        EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
        // The device and hardware kinds answer the same string.
        EXPECT_EQ(first, p.GetDevice().GetUniqueIdentifier(MPlatformDevice::kHardwareIdentifier));

        const Kel::Preference::ReadValueResult stored = p.GetPreference("app", "ZolvinID");
        ASSERT_TRUE(stored.HasSucceeded());
        const std::string uuid = *stored.GetValue().ToString().GetValue();
        // The third group must start with 4, and the fourth with 8, 9, A or B.
        EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
            << uuid;
        EXPECT_EQ(Md5Hex(*p.GetCrypto(), uuid), first);

        // Every other kind, including a negative one, has no identifier.
        for (int kind : { 2, 3, 4, 5, 6, 7, 8, -1 })
        {
            EXPECT_EQ(nullptr, p.GetDevice().GetUniqueIdentifier(kind)) << kind;
        }
    }
    // A fresh platform on the same game reads the stored UUID back instead of making a new one.
    Kel::IPhoneAppPlatform again(nullptr, tree.Game().c_str());
    EXPECT_EQ(first, again.GetDevice().GetUniqueIdentifier(0)) << "the same in the next run";

    // Another game on this machine has an identifier of its own.
    tree.Write("other/main.lua", "");
    // A second game folder under the same root gets a UUID of its own, so the identifier is per
    // game.
    Kel::IPhoneAppPlatform other(nullptr, (tree.Root() + "/other").c_str());
    EXPECT_NE(first, other.GetDevice().GetUniqueIdentifier(0));
}

TEST(DeviceServices, InstancesStartedTogetherAgreeOnOneIdentifier)
{
    TempTree tree;
    // All four platforms exist before any of them is asked, so each first request for the
    // identifier runs at the same time as the others.
    std::unique_ptr<Kel::IPhoneAppPlatform> platforms[4];
    for (auto& p : platforms)
    {
        p.reset(new Kel::IPhoneAppPlatform(nullptr, tree.Game().c_str()));
    }
    std::string ids[4];
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
    {
        threads[i] = std::thread([&, i] {
            const char* id = platforms[i]->GetDevice().GetUniqueIdentifier(0);
            // A null answer becomes "none", which fails the length check below rather than
            // crashing the thread.
            ids[i] = id ? id : "none";
        });
    }
    for (auto& t : threads)
    {
        t.join();
    }
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(ids[0], ids[i]);
    }
    EXPECT_EQ(32u, ids[0].size());
}

TEST(DeviceServices, VibrationRequestsBecomeTheirFeedback)
{
    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    IPhoneDeviceServices& device = Device(p);
    typedef IPhoneDeviceServices::Haptic Haptic;
    // Before any request the last haptic is kNone.
    EXPECT_EQ(Haptic::kNone, device.GetLastHaptic().generator);

    struct Case { const char* type; const char* style; Haptic::Generator generator; int hapticStyle; bool warns; };
    // Impact styles: light 0, heavy 2, soft 3, rigid 4, and both a missing and an unknown style
    // give 1. Selection ignores its style. Notification: missing 0, warning 1, error 2. An unknown
    // type falls back to a plain vibration and warns; a missing type falls back without a warning.
    const Case cases[] = {
        { "impact", "light", Haptic::kImpact, 0, false },
        { "impact", "heavy", Haptic::kImpact, 2, false },
        { "impact", "soft", Haptic::kImpact, 3, false },
        { "impact", "rigid", Haptic::kImpact, 4, false },
        { "impact", nullptr, Haptic::kImpact, 1, false },
        { "impact", "firm", Haptic::kImpact, 1, false },
        { "selection", "heavy", Haptic::kSelection, 0, false },
        { "notification", "warning", Haptic::kNotification, 1, false },
        { "notification", "error", Haptic::kNotification, 2, false },
        { "notification", nullptr, Haptic::kNotification, 0, false },
        { "buzz", nullptr, Haptic::kPlainVibration, 0, true },
        { nullptr, "heavy", Haptic::kPlainVibration, 0, false },
    };
    unsigned count = device.GetVibrateCount();
    for (const Case& c : cases)
    {
        Kel::Test::LogCapture capture;
        device.Vibrate(c.type, c.style);
        const std::string logged = capture.Take();
        const std::string what = std::string(c.type ? c.type : "(none)") + "/" + (c.style ? c.style : "(none)");
        EXPECT_EQ(c.generator, device.GetLastHaptic().generator) << what;
        EXPECT_EQ(c.hapticStyle, device.GetLastHaptic().style) << what;
        EXPECT_EQ(c.warns, std::string::npos != logged.find("WARNING: invalid hapticType")) << what << ": " << logged;
        // Every request counts once, fallbacks included.
        EXPECT_EQ(++count, device.GetVibrateCount());
    }
}

TEST(DeviceServices, OrientationsAccuraciesAndSwitchesFollowTheirTables)
{
    typedef Kel::DeviceOrientation O;
    // Index 7 lies past the named device orientations and maps to kUnknown.
    const int device[] = { O::kUnknown, O::kPortrait, O::kPortraitUpsideDown, O::kLandscapeRight, O::kLandscapeLeft,
                           O::kFaceUp, O::kFaceDown, O::kUnknown };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(device[i], IPhoneDeviceServices::OrientationForDeviceOrientation(i)) << i;
    }
    // Interface orientations 0 and 5 both map to portrait.
    const int interface[] = { O::kPortrait, O::kPortrait, O::kPortraitUpsideDown, O::kLandscapeRight, O::kLandscapeLeft,
                              O::kPortrait };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(interface[i], IPhoneDeviceServices::OrientationForInterfaceOrientation(i)) << i;
    }

    struct Accuracy { float meters; IPhoneDeviceServices::LocationAccuracy expected; };
    // Traced buckets: 0 and 9.99 give best; 10 and 50 give ten meters; 999.5 gives a hundred
    // meters; 2999 gives a kilometer; 5000 and 3e38 give three kilometers.
    for (const Accuracy& a : { Accuracy{ 0, IPhoneDeviceServices::kAccuracyBest },
                               Accuracy{ 9.99f, IPhoneDeviceServices::kAccuracyBest },
                               Accuracy{ 10, IPhoneDeviceServices::kAccuracyNearestTenMeters },
                               Accuracy{ 50, IPhoneDeviceServices::kAccuracyNearestTenMeters },
                               Accuracy{ 999.5f, IPhoneDeviceServices::kAccuracyHundredMeters },
                               Accuracy{ 2999, IPhoneDeviceServices::kAccuracyKilometer },
                               Accuracy{ 5000, IPhoneDeviceServices::kAccuracyThreeKilometers },
                               Accuracy{ 3.0e38f, IPhoneDeviceServices::kAccuracyThreeKilometers } })
    {
        EXPECT_EQ(a.expected, IPhoneDeviceServices::AccuracyForDistance(a.meters)) << a.meters;
    }

    TempTree tree;
    Kel::IPhoneAppPlatform p(nullptr, tree.Game().c_str());
    IPhoneDeviceServices& d = Device(p);
    // Types -1 through 14 can be switched on and off; 15 and -2 are ignored by BeginNotifications.
    for (int type : { -1, 0, 5, 14 })
    {
        d.BeginNotifications(type);
        EXPECT_TRUE(d.DoesNotify(type)) << type;
        d.EndNotifications(type);
        EXPECT_FALSE(d.DoesNotify(type)) << type;
    }
    d.BeginNotifications(15);
    d.BeginNotifications(-2);
    EXPECT_FALSE(d.DoesNotify(15));
    EXPECT_FALSE(d.DoesNotify(-2));

    // The kept orientation lives while orientation events are on.
    EXPECT_EQ(O::kUnknown, d.ExchangeOrientation(5));
    d.BeginNotifications(MPlatformDevice::kOrientationEvent);
    // Portrait is kept at the start, and 5 is then kept as kFaceUp.
    EXPECT_EQ(O::kPortrait, d.ExchangeOrientation(5));
    EXPECT_EQ(O::kFaceUp, d.ExchangeOrientation(0)) << "an unknown orientation is not kept";
    // 0 was not kept, so kFaceUp is answered again; 3 is then kept as kLandscapeRight.
    EXPECT_EQ(O::kFaceUp, d.ExchangeOrientation(3));
    d.EndNotifications(MPlatformDevice::kOrientationEvent);
    // Ending the events drops the kept orientation.
    EXPECT_EQ(O::kUnknown, d.ExchangeOrientation(1));
    EXPECT_EQ(O::kPortrait, d.GetOrientation()) << "the window never turns";
    // Of these two sources, mouse events are available and the accelerometer is not.
    EXPECT_FALSE(d.HasEventSource(MPlatformDevice::kAccelerometerEvent));
    EXPECT_TRUE(d.HasEventSource(MPlatformDevice::kMouseEvent));
}
