// The device's sensors through the whole road: scripted sources, the
// shared sensor registry, the host view and the application delegate, into
// the real runtime and what a game's Lua sees.
#include "DeviceTestFixture.h"

#include "platform/ios/AppDelegate.h"
#include "platform/ios/AppleWeakProxy.h"
#include "platform/ios/ZolvinSystemResourceManager.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitLocationManager.h"

#include "Platform/MPlatformDevice.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace KelTest;
using Strings = std::vector<std::string>;

namespace {

// Words count from 0: index 2 of "accelerometer 0.0000 -1.0000 ..." gives -1.0. A missing space
// makes find return npos, and adding 1 wraps it to 0, back at the start of the line.
double Field(const std::string& line, int index)
{
    // The index-th word of the line, as a number.
    size_t at = 0;
    for (int i = 0; i < index; ++i)
    {
        at = line.find(' ', at) + 1;
    }
    return atof(line.c_str() + at);
}

} // anonymous namespace

TEST_F(DeviceTest, SensorsAreSourcesOnlyWhenSomethingProvidesThem)
{
    // The script provides only location, so of the four sensors only location is an event source.
    // Orientation is reported as a source without any script line for it.
    LaunchWith("1 location 1 2\n");
    EXPECT_EQ("false false true false",
              Lua("local s = {} for _, n in ipairs{'accelerometer', 'gyroscope', 'location', 'heading'} do "
                  "s[#s + 1] = tostring(system.hasEventSource(n)) end return table.concat(s, ' ')"));
    EXPECT_EQ("true", Lua("return tostring(system.hasEventSource('orientation'))"));
}

// From rest, gravity follows the low-pass filter exactly: after n samples
// of 1 g it is 1 - 0.9^n. The first sample of a stream makes no event, also
// after the stream was switched off and on.
TEST_F(DeviceTest, AccelerometerFiltersGravityAndStartsEachStreamSilently)
{
    LaunchWith("0 accelerometer 0 -1 0\n");
    Lua("system.setAccelerometerInterval(10) LISTEN('accelerometer') return ''");
    RunFor(0.05);
    // By 0.05 seconds only the first sample, at time 0, has come, and it only starts the stream.
    EXPECT_TRUE(EventsStartingWith("accelerometer").empty());
    RunFor(0.5);
    Strings events = EventsStartingWith("accelerometer");
    ASSERT_GE(events.size(), 4u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Event i follows sample i + 2, because the first sample fed the filter without an event.
        // So i = 0 expects -(1 - 0.81) = -0.19 and i = 1 expects -0.271, negative because the
        // script's y is -1.
        const double expected = -(1.0 - std::pow(0.9, (double)(i + 2)));
        EXPECT_NEAR(expected, Field(events[i], 2), 1e-4) << events[i];
        // At 10 Hz each event is 0.1 seconds after the last; the line ends with "-" where pad
        // events name "gamepad 1".
        EXPECT_NE(std::string::npos, events[i].find("shake=false dt=0.1000 -")) << events[i];
    }

    Lua("UNLISTEN('accelerometer') return ''");
    RunFor(0.3);
    const size_t before = EventsStartingWith("accelerometer").size();
    EXPECT_EQ(events.size(), before) << "no events while off";
    Lua("LISTEN('accelerometer') return ''");
    RunFor(0.15);
    // The 0.15 seconds after listening again bring the restart sample, which makes no event; the
    // next 0.1 seconds bring the first new event.
    EXPECT_EQ(before, EventsStartingWith("accelerometer").size()) << "the first sample again makes no event";
    RunFor(0.1);
    EXPECT_EQ(before + 1, EventsStartingWith("accelerometer").size());
}

TEST_F(DeviceTest, AJoltPastTwoGShakesOnceAndNotAgainWithinHalfASecond)
{
    // Both 3 g jolts pass 2 g and are a second apart, so each counts as one shake; the 0 g samples
    // are below 2 g.
    LaunchWith("0 accelerometer 0 0 0\n"
               "0.25 accelerometer 0 3 0\n"
               "0.45 accelerometer 0 0 0\n"
               "1.25 accelerometer 0 3 0\n");
    Lua("system.setAccelerometerInterval(10) LISTEN('accelerometer') return ''");
    RunFor(1.5);
    int shakes = 0;
    for (const std::string& e : EventsStartingWith("accelerometer"))
    {
        shakes += std::string::npos != e.find("shake=true") ? 1 : 0;
    }
    EXPECT_EQ(2, shakes) << ::testing::PrintToString(EventsStartingWith("accelerometer"));
}

// A sample stamped 0 was once taken for "no sample yet", which silenced the
// sample after it.
TEST_F(DeviceTest, ASampleStampedZeroStillStartsTheStream)
{
    LaunchWith("");
    Lua("LISTEN('accelerometer') return ''");
    // Feeds the delegate directly, stamped 0 and then 0.1. The second sample's y is 1 - 0.9^2 =
    // 0.19 with dt 0.1, which would not appear if the zero stamp had counted as no sample.
    fDelegate->DidAccelerate(0.0, 1.0, 0.0, 0.0);
    fDelegate->DidAccelerate(0.0, 1.0, 0.0, 0.1);
    EXPECT_EQ((Strings{ "accelerometer 0.0000 0.1900 0.0000 shake=false dt=0.1000 -" }),
              EventsStartingWith("accelerometer"));
}

TEST_F(DeviceTest, GyroscopeAtTenHertzReportsAboutEverySixthFrame)
{
    LaunchWith("0 gyroscope 0.5 -0.25 1\n");
    Lua("system.setGyroscopeInterval(10) LISTEN('gyroscope') return ''");
    RunFor(1.05);
    const Strings events = EventsStartingWith("gyroscope");
    ASSERT_GE(events.size(), 8u) << ::testing::PrintToString(events);
    int lastFrame = -1;
    for (const std::string& e : events)
    {
        EXPECT_EQ(0u, e.find("gyroscope 0.5000 -0.2500 1.0000 dt=")) << e;
        // The dt is read from the text after "dt=" and must be within 0.02 of the 0.1-second
        // interval.
        const double dt = atof(e.c_str() + e.find("dt=") + 3);
        EXPECT_NEAR(0.1, dt, 0.02) << e;
        const int frame = atoi(e.c_str() + e.find("frame=") + 6);
        if (lastFrame >= 0)
        {
            // One 0.1-second interval spans 6 or 7 stepped frames, depending on where each sample
            // lands between frames.
            EXPECT_GE(frame - lastFrame, 6) << e;
            EXPECT_LE(frame - lastFrame, 7) << e;
        }
        lastFrame = frame;
    }
}

TEST_F(DeviceTest, LocationHeadingAndTheirErrors)
{
    // At 0.3 seconds error 0 comes with no position and makes no event, while error 1 at 0.4 is a
    // denial and is reported. The samples at 0.5 and 0.6 come after the denial and make no events.
    LaunchWith("0.1 location 48.5 2.25\n"
               "0.2 heading 90 92.5\n"
               "0.3 location error 0\n"
               "0.4 location error 1\n"
               "0.5 location 1 1\n"
               "0.6 heading 1 1\n");
    Lua("LISTEN('location') LISTEN('heading') return ''");
    RunFor(0.35);
    EXPECT_EQ((Strings{ "location 48.5000 2.2500", "heading 90.0000 92.5000" }), Events())
        << "no position yet is no event";
    // The fix's time is in seconds since 1970, not the run's clock.
    const double fixTime = std::atof(Lua("return string.format('%.3f', LOCATION_TIME)").c_str());
    // Compared with the wall clock, allowing 60 seconds of slack.
    EXPECT_NEAR(static_cast<double>(std::time(nullptr)), fixTime, 60.0);
    RunFor(0.4);
    EXPECT_EQ((Strings{ "location 48.5000 2.2500", "heading 90.0000 92.5000",
                        "location error 1 Access to the location was denied" }),
              Events());
    // After the denial the device no longer delivers location or heading events, which is why the
    // last two samples were not reported.
    const Kel::MPlatformDevice& device = fView->GetPlatform()->GetDevice();
    EXPECT_FALSE(device.DoesNotify(Kel::MPlatformDevice::kLocationEvent));
    EXPECT_FALSE(device.DoesNotify(Kel::MPlatformDevice::kHeadingEvent));
}

TEST_F(DeviceTest, OrientationChangesAreReportedOnce)
{
    // The second faceUp repeats the current orientation and makes no event; system.orientation
    // keeps the last one reported.
    LaunchWith("0.1 orientation faceUp\n0.2 orientation faceUp\n0.3 orientation landscapeRight\n");
    Lua("LISTEN('orientation') return ''");
    RunFor(0.5);
    EXPECT_EQ((Strings{ "orientation faceUp", "orientation landscapeRight" }), Events());
    EXPECT_EQ("landscapeRight", Lua("return system.orientation"));
}

// The registry walks a copy of the observers: an observer that switches
// location off while it is told leaves the set being walked, and one that
// left is not told any more.
namespace {

// Counts what it is told; onFail runs inside the failure callback, so a test can change the
// registry while the registry is telling its observers.
struct CountingObserver : Kel::ZolvinSensorObserver
{
    std::function<void()> onFail;
    int fails = 0;
    int locations = 0;
    void LocationDidFail(int, const char*) override
    {
        ++fails;
        if (onFail)
        {
            onFail();
        }
    }
    void LocationDidUpdate(const Kel::KitLocation&) override { ++locations; }
};

} // anonymous namespace

TEST(SensorRegistry, AnObserverMayLeaveDuringTheFanOutAndAnInvalidProxyIsNeverCalled)
{
    Kel::ZolvinSystemResourceManager& resources = Kel::ZolvinSystemResourceManager::SharedInstance();
    Kel::KitLocationManager& location = Kel::KitLocationManager::Shared();
    location.Reset();
    auto a = std::make_shared<CountingObserver>();
    auto b = std::make_shared<CountingObserver>();
    CountingObserver target;
    // The proxy forwards to target, which it does not own, until Invalidate; the registry holds
    // the proxy, not target.
    auto proxy = std::make_shared<Kel::AppleWeakProxy>(&target);
    resources.AddObserver(a, "Location");
    resources.AddObserver(b, "Location");
    resources.AddObserver(proxy, "Location");
    resources.AddObserver(a, "Location"); // once only
    // Adding a again changes nothing, and the first observer under "Location" starts the location
    // updates.
    EXPECT_EQ(3u, resources.ObserverCountForKey("Location"));
    EXPECT_TRUE(location.IsUpdatingLocation());

    location.ReportLocation(Kel::KitLocation());
    EXPECT_EQ(1, target.locations);
    proxy->Invalidate();
    location.ReportLocation(Kel::KitLocation());
    EXPECT_EQ(1, target.locations) << "an observer gone is never called";

    // Keeps a's address because a is reset before the report, and the handler must still be able
    // to remove it by pointer.
    CountingObserver* first = a.get();
    a->onFail = [&resources, first, &b]() {
        resources.RemoveObserver(first, "Location");
        resources.RemoveObserver(b.get(), "Location");
    };
    a.reset(); // the set holds it while it is told
    location.ReportError(1, "denied");
    // The handler removes a and b; b, which had been added under "Location", reports no failure.
    EXPECT_EQ(0, b->fails) << "b left before its turn";
    // Only the proxy is left under "Location" after the handler ran.
    EXPECT_EQ(1u, resources.ObserverCountForKey("Location"));
    // Removing the key's last observer, the proxy, ends the updates.
    resources.RemoveObserversForKey("Location");
    EXPECT_FALSE(location.IsUpdatingLocation()) << "the last observer gone stops the updates";
    EXPECT_FALSE(resources.HasObserversForKey("Location"));
    // Adding under a key no sensor uses leaves nothing registered under it.
    resources.AddObserver(b, "Nowhere");
    EXPECT_FALSE(resources.HasObserversForKey("Nowhere"));
}
