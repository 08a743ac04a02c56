// Game controllers through the whole road: SDL virtual pads driven by the
// event script, the kit's controllers, the listener and the input-device
// model, into the real runtime and what a game's Lua sees.
#include "DeviceTestFixture.h"

#include "platform/ios/AppleInputMFiDeviceListener.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "RunLoop/KitRunLoop.h"

#include "Platform/MPlatformDevice.h"
#include "PlatformInterface/MPlatform.h"
#include "Runtime/Runtime.h"

#include <SDL.h>

using namespace KelTest;
using Strings = std::vector<std::string>;

TEST_F(DeviceTest, APadIsAGamepadDeviceWithItsButtonsSticksTriggersAndPauseButton)
{
    LaunchWith("0.1 controller attach p1 name=Test Pad\n"
               "0.2 controller button p1 down a\n"
               "0.3 controller button p1 up a\n"
               "0.4 controller axis p1 leftY 1\n"
               "0.5 controller axis p1 leftTrigger 0.7\n"
               "0.6 controller axis p1 leftTrigger 0.45\n"   // above the release threshold: still down
               "0.7 controller axis p1 leftTrigger 0\n"
               "0.8 controller button p1 down start\n"
               "0.9 controller button p1 up start\n");
    RunFor(0.15);
    EXPECT_EQ((Strings{ "status gamepad 1 connected changed=true reconfigured=false" }), Events());
    EXPECT_EQ("gamepad 1 extendedGamepad player=1 driver=MFi name=Test Pad "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger",
              Lua("return DEVICES()"));
    RunFor(1.0);
    EXPECT_EQ((Strings{
                  "status gamepad 1 connected changed=true reconfigured=false",
                  "key down buttonA 2 gamepad 1: buttonA",
                  "key up buttonA 2 gamepad 1: buttonA",
                  "axis 2 leftY 1.0000 gamepad 1",
                  "axis 5 leftTrigger 0.7000 gamepad 1",
                  "key down leftShoulderButton2 7 gamepad 1: leftShoulderButton2",
                  "axis 5 leftTrigger 0.4500 gamepad 1",
                  "axis 5 leftTrigger 0.0000 gamepad 1",
                  "key up leftShoulderButton2 7 gamepad 1: leftShoulderButton2",
                  "key down menu 1 gamepad 1: menu",
                  "key up menu 1 gamepad 1: menu",
              }),
              Events());
    EXPECT_EQ("gamepad", Lua("return system.getInputDevices()[1].type"));
    EXPECT_EQ("true", Lua("return tostring(system.getInputDevices()[1].isConnected)"));
}

TEST_F(DeviceTest, ADetachedPadComesBackAsTheSameDeviceAndPlayer)
{
    // A pad with every profile (extended, gamepad, motion): its device was
    // once taken for never bound and a returning pad got a new one.
    LaunchWith("0.1 controller attach p1 name=Pad\n"
               "0.3 controller detach p1\n"
               "0.5 controller attach p2 name=Pad\n");
    RunFor(0.4);
    EXPECT_EQ("", Lua("return DEVICES()")) << "a disconnected device is not listed";
    RunFor(0.3);
    EXPECT_EQ((Strings{ "status gamepad 1 connected changed=true reconfigured=false",
                        "status gamepad 1 disconnected changed=true reconfigured=false",
                        "status gamepad 1 connected changed=true reconfigured=false" }),
              Events());
    EXPECT_EQ("gamepad 1 extendedGamepad player=1 driver=MFi name=Pad "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger",
              Lua("return DEVICES()"));
}

TEST_F(DeviceTest, APlainGamepadHasNoAxesNorTriggerKeysAndAFifthPadNoPlayer)
{
    LaunchWith("0.1 controller attach p1 gamepad name=Plain\n"
               "0.1 controller attach p2\n"
               "0.1 controller attach p3\n"
               "0.1 controller attach p4\n"
               "0.1 controller attach p5\n"
               "0.3 controller axis p1 leftTrigger 1\n"
               "0.3 controller button p1 down x\n");
    RunFor(0.5);
    const std::string devices = Lua("return DEVICES()");
    EXPECT_EQ("gamepad 1 gamepad player=1 driver=MFi name=Plain axes=; "
              "gamepad 2 extendedGamepad player=2 driver=MFi name=Virtual Controller "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger; "
              "gamepad 3 extendedGamepad player=3 driver=MFi name=Virtual Controller "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger; "
              "gamepad 4 extendedGamepad player=4 driver=MFi name=Virtual Controller "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger; "
              "gamepad 5 extendedGamepad player=nil driver=MFi name=Virtual Controller "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger",
              devices);
    EXPECT_EQ((Strings{ "key down buttonX 4 gamepad 1: buttonX" }), EventsStartingWith("key"));
    EXPECT_TRUE(EventsStartingWith("axis").empty());
}

// SDL announces the controllers present when its subsystem starts with
// added events as well: they are bound once, without a status event.
TEST_F(DeviceTest, APadPresentBeforeTheListenerStartsIsBoundSilentlyAndOnce)
{
    std::string error;
    ASSERT_TRUE(Kel::KitGameControllers::Shared().AttachVirtual("early", true, "Early Pad", error)) << error;
    LaunchWith("0.2 controller button early down b\n0.3 controller button early up b\n");
    RunFor(0.5);
    EXPECT_EQ((Strings{ "key down buttonB 3 gamepad 1: buttonB", "key up buttonB 3 gamepad 1: buttonB" }),
              Events());
    EXPECT_EQ("gamepad 1 extendedGamepad player=1 driver=MFi name=Early Pad "
              "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger",
              Lua("return DEVICES()"));
}

// A remote's presses come through the view only while no controller is
// connected; the controller's own buttons speak for it otherwise.
TEST_F(DeviceTest, RemotePressesReachLuaOnlyWhileNoPadIsConnected)
{
    LaunchWith("0.1 button down up\n0.15 button up up\n"
               "0.2 controller attach p1\n"
               "0.4 button down select\n0.45 button up select\n"
               "0.5 controller detach p1\n"
               "0.7 button down playPause\n0.75 button up playPause\n");
    RunFor(1.0);
    EXPECT_EQ((Strings{ "key down up 0 -", "key up up 0 -", "key down buttonX 0 -", "key up buttonX 0 -" }),
              EventsStartingWith("key"));
}

// The release of the pause button is queued for the next turn: it must not
// reach a runtime that went away in between (also with sensors running).
TEST_F(DeviceTest, AViewEndedRightAfterAPauseLeavesNoReleaseBehind)
{
    LaunchWith("0.1 controller attach p1\n0.1 accelerometer 0 -1 0\n0.1 gyroscope 1 0 0\n");
    Lua("LISTEN('accelerometer') LISTEN('gyroscope') return ''");
    RunFor(0.3);
    ASSERT_EQ(1u, Kel::KitGameControllers::Shared().Controllers().size());
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = Kel::KitGameControllers::Shared().Controllers()[0]->GetInstanceId();
    e.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    Kel::KitGameControllers::Shared().HandleSDLEvent(e);
    EXPECT_EQ((Strings{ "key down menu 1 gamepad 1: menu" }), EventsStartingWith("key"));
    fView->Terminate();
    Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
    for (int i = 0; i < 5; ++i)
    {
        loop.RunOnce(false);
    }
    EXPECT_EQ(nullptr, fView->GetRuntime());
}

// Pad motion reaches Lua as accelerometer events of the device while
// accelerometer events are on; its first sample only starts the stream.
TEST_F(DeviceTest, PadMotionIsAnAccelerometerEventOfTheDevice)
{
    LaunchWith("0.1 controller attach p1\n"
               "0.2 controller motion p1 0 -1 0 0 0 0\n"
               "0.3 controller motion p1 0 -1 0 0 0 0\n"
               "0.4 controller motion p1 0 -1 0 0 3 0\n"
               "0.5 controller motion p1 0 -1 0 0 3 0\n");
    RunFor(0.15);
    Lua("LISTEN('accelerometer') return ''");
    RunFor(0.5);
    const Strings events = EventsStartingWith("accelerometer");
    ASSERT_EQ(3u, events.size()) << ::testing::PrintToString(Events());
    EXPECT_EQ("accelerometer 0.0000 -1.0000 0.0000 shake=false dt=0.1000 gamepad 1", events[0]);
    EXPECT_EQ("accelerometer 0.0000 -1.0000 0.0000 shake=true dt=0.1000 gamepad 1", events[1]);
    EXPECT_EQ("accelerometer 0.0000 -1.0000 0.0000 shake=false dt=0.1000 gamepad 1", events[2])
        << "no second shake within half a second";
}
