// The zolvin player headless with pads and sensors staged by its events
// file: what the game prints of them.
#include "HostFixture.h"

#include "tests/Support/RunZolvin.h"

#include <cstdlib>

using namespace KelTest;
using Kel::Test::Count;
using Kel::Test::RunResult;
using Kel::Test::RunZolvin;

namespace {

// Copies the devices game's main.lua and config.lua from the test data; each test then adds its
// own events file.
void CopyDevicesGame(const GameFolder& game)
{
    game.Write("main.lua", ReadFile(std::string(KEL_TEST_DATA) + "/devices/main.lua"));
    game.Write("config.lua", ReadFile(std::string(KEL_TEST_DATA) + "/devices/config.lua"));
}

} // anonymous namespace

TEST(ZolvinDevices, PadsFromTheEventsFileReachTheGame)
{
    GameFolder game;
    CopyDevicesGame(game);
    // Pad p1 attaches, presses A, moves leftY, pulls and releases the right trigger, presses and
    // releases start, and detaches; p2 then attaches.
    game.Write("events.txt",
               "0.1 controller attach p1 name=Player Pad\n"
               "0.2 controller button p1 down a\n0.25 controller button p1 up a\n"
               "0.3 controller axis p1 leftY 0.5\n"
               "0.4 controller axis p1 rightTrigger 1\n0.45 controller axis p1 rightTrigger 0\n"
               "0.5 controller button p1 down start\n0.55 controller button p1 up start\n"
               "0.6 controller detach p1\n"
               "0.7 controller attach p2 name=Player Pad\n");
    const RunResult r = RunZolvin("--headless --frames 60 --events " + game.Path() + "/events.txt " + game.Path());
    EXPECT_EQ(0, r.status) << r.output;
    // The trigger at 1 also reports rightShoulderButton2 down, and its release at 0 comes after
    // the axis event; start is reported as menu. After the detach the device list is empty, and p2
    // comes back as gamepad 1.
    const char* const kExpected[] = {
        "EVENT status gamepad 1 connected changed=true reconfigured=false",
        "DEVICES gamepad 1 extendedGamepad player=1 driver=MFi name=Player Pad "
        "axes=1:leftX,2:leftY,3:rightX,4:rightY,5:leftTrigger,6:rightTrigger",
        "EVENT key down buttonA 2 gamepad 1: buttonA",
        "EVENT key up buttonA 2 gamepad 1: buttonA",
        "EVENT axis 2 leftY 0.5000 gamepad 1",
        "EVENT axis 6 rightTrigger 1.0000 gamepad 1",
        "EVENT key down rightShoulderButton2 9 gamepad 1: rightShoulderButton2",
        "EVENT axis 6 rightTrigger 0.0000 gamepad 1",
        "EVENT key up rightShoulderButton2 9 gamepad 1: rightShoulderButton2",
        "EVENT key down menu 1 gamepad 1: menu",
        "EVENT key up menu 1 gamepad 1: menu",
        "EVENT status gamepad 1 disconnected changed=true reconfigured=false",
        "DEVICES \n",
        "EVENT status gamepad 1 connected changed=true reconfigured=false",
    };
    // Each search starts one past the last match, so the lines must appear in this order, with
    // other output allowed between them.
    size_t at = 0;
    for (const char* line : kExpected)
    {
        const size_t found = r.output.find(line, at);
        ASSERT_NE(std::string::npos, found) << "missing, or out of order: " << line << "\n" << r.output;
        at = found + 1;
    }
    // Three presses: A, the trigger's button and start.
    EXPECT_EQ(3u, Count(r.output, "EVENT key down")) << r.output;
    EXPECT_EQ(1u, Count(r.output, "EVENT key up menu")) << "START's release is not reported\n" << r.output;
}

// The host clock of a player run starts near 0: a shake in the first half
// second is still a shake (it was once taken for one half a second after a
// shake at time 0).
TEST(ZolvinDevices, SensorsFromTheEventsFileReachTheGame)
{
    GameFolder game;
    CopyDevicesGame(game);
    game.Write("events.txt",
               "0 accelerometer 0 0 0\n"
               "0.05 accelerometer 0 3 0\n"
               "0.1 location 10 20\n"
               "0.2 heading 5 6\n"
               "0.3 orientation faceDown\n");
    // Set for this run only and removed right after it, so later tests start without it.
    setenv("DEVICES_LISTEN", "accelerometer location heading orientation", 1);
    const RunResult r = RunZolvin("--headless --frames 30 --events " + game.Path() + "/events.txt " + game.Path());
    unsetenv("DEVICES_LISTEN");
    EXPECT_EQ(0, r.status) << r.output;
    // The accelerometer going from 0 0 0 to 0 3 0 at 0.05 gives exactly one shake.
    EXPECT_EQ(1u, Count(r.output, "shake=true")) << r.output;
    EXPECT_EQ(1u, Count(r.output, "EVENT location 10.0000 20.0000")) << r.output;
    EXPECT_EQ(1u, Count(r.output, "EVENT heading 5.0000 6.0000")) << r.output;
    EXPECT_EQ(1u, Count(r.output, "EVENT orientation faceDown")) << r.output;
}

TEST(ZolvinDevices, RefusesControllerAndSensorLinesItCannotRead)
{
    GameFolder game;
    CopyDevicesGame(game);
    const struct { const char* line; const char* why; } cases[] = {
        { "1 controller button p1 down select", "controller button needs" },
        { "1 controller axis p1 leftZ 1", "controller axis needs" },
        { "1 controller axis p1 leftX high", "controller axis needs" },
        { "1 controller motion p1 0 0 1", "controller motion needs" },
        { "1 controller attach p1 wheel", "controller attach takes" },
        { "1 controller shake p1", "unknown controller action 'shake'" },
        { "1 accelerometer 1 2", "accelerometer needs x, y and z" },
        { "1 location 1 2 3", "location needs" },
        { "1 location error x", "location error needs" },
        { "1 orientation sideways", "orientation needs" },
    };
    for (const auto& c : cases)
    {
        game.Write("bad.txt", std::string(c.line) + "\n");
        const RunResult r = RunZolvin("--headless --frames 2 --events " + game.Path() + "/bad.txt " + game.Path());
        // A refused line ends the run with status 1.
        EXPECT_EQ(1, r.status) << c.line << "\n" << r.output;
        EXPECT_NE(std::string::npos, r.output.find(std::string("line 1: ") + c.why)) << c.line << "\n" << r.output;
    }
}
