// The `system` library as a game uses it: paths, device and renderer facts,
// URLs, haptics, event-source switches, sensor rates, the tap delay,
// notifications, requests, and what the library answers and logs for each
// misuse.
#include "tests/Platform/PlatformFixture.h"
#include "tests/Support/HeadlessGame.h"

#include "Platform/LuaLibSystem.h"
#include "Runtime/Runtime.h"
#include "Physics/PhysicsWorld.h"
#include "platform/ios/IPhoneDeviceServices.h"
#include "platform/ios/kit/KitFileManager.h"

#include <gtest/gtest.h>

extern "C" {
#include "lua.h"
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

using Kel::IPhoneDeviceServices;
using Kel::MPlatformDevice;
using Kel::Test::HeadlessGame;
using KelTest::Reports;
using KelTest::TempTree;

namespace {

// A Lua chunk and the text Answer must produce for it.
struct Case
{
    std::string chunk;
    std::string expected;
};

// Owns a temporary game tree and a headless game started on it, plus the home directory of that
// game's bundle.
struct SystemGame
{
    TempTree tree;
    std::unique_ptr<HeadlessGame> game;
    std::string home;

    SystemGame()
    {
        // An empty main.lua, so starting the game runs no game code.
        tree.Write("game/main.lua", "");
        Launch();
    }

    void Launch()
    {
        // The old game is destroyed before the new one is made, so two games never exist at once
        // over the same tree.
        game.reset();
        game.reset(new HeadlessGame(tree.Game()));
        EXPECT_TRUE(game->Start());
        // Documents and tmp, the directories used by the path tests, lie under this home.
        home = Kel::KitFileManager::HomeDirectory(game->Platform().GetBundle());
    }

    HeadlessGame* operator->() { return game.get(); }
    // The static_cast presumes the platform's device is an IPhoneDeviceServices; the getters used
    // below exist only on that type.
    IPhoneDeviceServices& Device() { return static_cast<IPhoneDeviceServices&>(game->Platform().GetDevice()); }

    // A chunk's results and its report lines, joined by " | ".
    std::string Answer(const std::string& chunk)
    {
        // Results gives the chunk's return values joined by spaces, and fills log with what was
        // reported.
        std::string log;
        const std::string results = game->Results(chunk, &log);
        const std::string reports = Reports(log);
        // The report's last character, its final newline, is dropped. For example "false" with
        // "WARNING: x\n" becomes "false | WARNING: x". A chunk that returns nothing gives " |
        // WARNING: x", and several report lines stay joined by newlines.
        return reports.empty() ? results : results + " | " + reports.substr(0, reports.size() - 1);
    }

    void ExpectAnswers(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            // The chunk is printed with any mismatch, naming the case that failed.
            EXPECT_EQ(c.expected, Answer(c.chunk)) << c.chunk;
        }
    }
};

} // anonymous namespace

// Paths resolve in their base directories. A nil name gives the directory itself, and a nil base
// (system.foo) falls back to the game folder with no warning. A string or function base falls back
// with a warning. A 128-character name, or a name leading out through "..", gets no path.
TEST(SystemLibrary, PathsResolveInTheirBaseDirectories)
{
    SystemGame g;
    const std::string docs = g.home + "/Documents";
    const std::string game = g.tree.Game();
    // 127 characters still resolve, while 128 (this name plus "x") make pathForFile return no
    // values at all.
    const std::string name127(127, 'n');
    g.ExpectAnswers({
        { "return system.pathForFile('a', system.DocumentsDirectory)", docs + "/a" },
        { "return system.pathForFile(nil, system.DocumentsDirectory)", docs },
        { "return system.pathForFile('main.lua', 'x')",
          game + "/main.lua | WARNING: system.pathForFile: invalid base directory (expected constant got a string)" },
        { "return system.pathForFile('main.lua', system.foo)", game + "/main.lua" },
        { "return system.pathForFile(5, system.DocumentsDirectory)", docs + "/5" },
        { "return system.pathForFile('main.lua', system.getInfo)",
          game + "/main.lua | WARNING: system.pathForFile: invalid base directory (expected constant got a function)" },
        { "return system.pathForFile('" + name127 + "', system.DocumentsDirectory)", docs + "/" + name127 },
        { "return select('#', system.pathForFile('" + name127 + "x', system.DocumentsDirectory))", "0" },
        { "return system.pathForFile('absent', system.DocumentsDirectory, true)", "nil" },
        { "return system.pathForFile('absent', system.DocumentsDirectory, false)", docs + "/absent" },
        { "return system.pathForFile('../x', system.DocumentsDirectory)",
          "nil | WARNING: refusing file name that leads outside its base directory: ../x" },
        { "return system.pathForTable({ filename = 'a.png', baseDir = system.DocumentsDirectory, type = 'IMAGE' })",
          docs + "/a.png" },
        { "return select('#', system.pathForTable({ filename = 'a.png' }))", "0" },
        { "return select('#', system.pathForTable('a.png'))", "0" },
        { "return system.ApplicationSupportDirectory ~= system.CachesDirectory, "
          "system.TemporaryDirectory == system.TemporaryDirectory", "true true" },
    });

    // The image flag of pathForTable, as the libraries that take path tables
    // read it.
    lua_State* L = g->L();
    // The type is given here as 'Image', in a different case from the 'IMAGE' used above.
    g->Run("pathTable = { filename = 'p.png', baseDir = system.TemporaryDirectory, type = 'Image' }");
    lua_getglobal(L, "pathTable");
    bool isImage = false;
    // PathForTable reads the table at -1, pushes the path and returns 1, and sets isImage from the
    // type field. TemporaryDirectory maps to home/tmp.
    ASSERT_EQ(1, Kel::LuaLibSystem::PathForTable(L, -1, isImage));
    EXPECT_TRUE(isImage);
    EXPECT_EQ(g.home + "/tmp/p.png", lua_tostring(L, -1));
    // Pops the pushed path and the table beneath it.
    lua_pop(L, 2);
}

// getInfo answers fixed engine and platform strings, and nil for vendor identifiers and unknown
// keys. A non-string or missing key logs an error and yields nil.
TEST(SystemLibrary, GetInfoAnswersTheDeviceAndTheEngine)
{
    SystemGame g;
    g.ExpectAnswers({
        { "return system.getInfo('environment'), system.getInfo('platform'), system.getInfo('platformName')",
          "device linux Linux" },
        { "return system.getInfo('version'), system.getInfo('build'), system.getInfo('graphicsPipelineVersion')",
          "3.0.0 2025.3722 2.0" },
        { "return system.getInfo('graphicsBackend'), system.getInfo('supportsScreenCapture')", "glBackend false" },
        { "return type(system.getInfo('credits')), type(system.getInfo('copyright')), type(system.getInfo('name'))",
          "string string string" },
        { "return system.getInfo('iosIdentifierForVendor'), system.getInfo('iosAdvertisingIdentifier'), "
          "system.getInfo('udid')", "nil nil nil" },
        { "return system.getInfo(42), system.getInfo('nothing')", "nil nil" },
        // The runtime's Lua wrapper of getInfo answers one value, nil here.
        { "return system.getInfo({})", "nil | ERROR: system.getInfo() takes a string as its first parameter" },
        { "return system.getInfo()", "nil | ERROR: system.getInfo() takes a string as its first parameter" },
        { "return system.getInfo('bundleID') == system.getInfo('bundleID'), type(system.getTimer())", "true number" },
    });

    // deviceID: the MD5 of the stored ZolvinID, the same in the next run.
    const char kCheck[] = "local crypto = require 'crypto' "
                          "return system.getInfo('deviceID') == crypto.digest(crypto.md5, "
                          "system.getPreference('app', 'ZolvinID')), system.getInfo('deviceID')";
    // The answer is "true " followed by the 32 hex digits of the MD5, 5 + 32 = 37 characters.
    const std::string first = g->Results(kCheck);
    EXPECT_EQ(0u, first.find("true ")) << first;
    EXPECT_EQ(5u + 32u, first.size()) << first;
    // Relaunching on the same tree keeps the stored ZolvinID preference, so deviceID comes out the
    // same.
    g.Launch();
    EXPECT_EQ(first, g->Results(kCheck));
}

TEST(SystemLibrary, GetInfoReadsTheRenderer)
{
    // A 32 by 32 game with pixel content, so the renderer exists and can be queried. Each string
    // below is a Lua expression that must hold.
    HeadlessGame g(32, 32, Kel::Test::PixelContent(32, 32));
    KEL_REQUIRE_HEADLESS_GAME(g);
    g.ExpectAll("", {
        "#system.getInfo('GL_RENDERER') > 0",
        "system.getInfo('GL_VERSION'):find('OpenGL ES') ~= nil",
        "system.getInfo('maxTextureSize') >= 2048",
        "system.getInfo('maxVertexTextureUnits') == 2", // the renderer has more than two
        "system.getInfo('maxUniformVectorsCount') > 0",
        "system.getInfo('maxVertexAttributes') > 0",
        "type(system.getInfo('gpuSupportsHighPrecisionFragmentShaders')) == 'boolean'",
        "type(system.getInfo('gpuSupportsScaledCaptures')) == 'boolean'",
        "system.getInfo('textureMemoryUsed') == 0",
    });
    // instancingSupport is either false or a table; the test accepts false or either replication
    // mode with a boolean hasInstanceID.
    const std::string instancing = g.Results(
        "local i = system.getInfo('instancingSupport') "
        "if i == false then return 'none' end return i.vertexReplication, type(i.hasInstanceID)");
    EXPECT_TRUE("none" == instancing || "multiInstance boolean" == instancing || "singleInstance boolean" == instancing)
        << instancing;
}

TEST(SystemLibrary, EventSourcesSwitchTheDeviceOrThePhysicsWorld)
{
    SystemGame g;
    Kel::PhysicsWorld& world = g->Runtime().GetPhysicsWorld();
    // 'collision' sets a property on the physics world and leaves the device's switch off.
    g->Run("system.beginListener('collision')");
    EXPECT_TRUE(world.IsProperty(Kel::PhysicsWorld::kCollisionListener));
    EXPECT_FALSE(g.Device().DoesNotify(MPlatformDevice::kCollisionEvent)) << "the device is not asked";
    // Adding a runtime listener for 'postCollision' sets the matching world property too.
    g->Run("Runtime:addEventListener('postCollision', function() end)");
    EXPECT_TRUE(world.IsProperty(Kel::PhysicsWorld::kPostCollisionListener));
    g->Run("system.endListener('collision')");
    EXPECT_FALSE(world.IsProperty(Kel::PhysicsWorld::kCollisionListener));

    g->Run("system.beginListener('ignored', 'multitouch')"); // the name is the last argument
    EXPECT_TRUE(g.Device().DoesNotify(MPlatformDevice::kMultitouchEvent));
    // Deactivating turns off what beginListener turned on.
    g->Run("system.deactivate('multitouch')");
    EXPECT_FALSE(g.Device().DoesNotify(MPlatformDevice::kMultitouchEvent));
    // Activating 'key' turns on key notifications at the device.
    g->Run("system.activate('controllerUserInteraction') system.activate('key')");
    EXPECT_TRUE(g.Device().DoesNotify(MPlatformDevice::kKeyEvent));

    // hasEventSource with no name is false, not an error. beginListener() and endListener(5) log
    // nothing, so only the chunk's own return value appears.
    g.ExpectAnswers({
        { "return system.hasEventSource('nope'), system.hasEventSource(), system.hasEventSource('multitouch')",
          "false false true" },
        { "return system.hasEventSource('accelerometer'), Runtime:hasEventSource('key')", "false true" },
        { "system.beginListener() system.endListener(5) return 'quiet'", "quiet" },
    });
}

TEST(SystemLibrary, RatesAndDistancesAreClampedAndPassedOn)
{
    SystemGame g;
    // 5 is below the minimum and is raised to 10 with a warning. The answer starts with " | "
    // because the chunk returns nothing.
    g.ExpectAnswers({
        { "system.setAccelerometerInterval(5)",
          " | WARNING: system.setAccelerometerInterval() frequency of 5 below minimum. Using minimum allowed frequency "
          "of 10 instead" },
    });
    EXPECT_EQ(10u, g.Device().GetAccelerometerFrequency());
    g.ExpectAnswers({
        { "system.setAccelerometerInterval(1000)",
          " | WARNING: system.setAccelerometerInterval() frequency of 1000 above maximum. Using maximum allowed "
          "frequency of 100 instead" },
    });
    EXPECT_EQ(100u, g.Device().GetAccelerometerFrequency());
    // 60 lies inside 10 to 100 and passes without a warning.
    g.ExpectAnswers({ { "system.setAccelerometerInterval(60)", "" } });
    EXPECT_EQ(60u, g.Device().GetAccelerometerFrequency());
    // NaN is reported as frequency 0 and raised to 10. 1e300 is reported as 2147483647, the
    // largest int, and clamped to 100, which is the gyroscope rate left at the end.
    g.ExpectAnswers({
        { "system.setGyroscopeInterval(0/0)",
          " | WARNING: system.setGyroscopeInterval() frequency of 0 below minimum. Using minimum allowed frequency of "
          "10 instead" },
        { "system.setGyroscopeInterval(1e300)",
          " | WARNING: system.setGyroscopeInterval() frequency of 2147483647 above maximum. Using maximum allowed "
          "frequency of 100 instead" },
    });
    EXPECT_EQ(100u, g.Device().GetGyroscopeFrequency());

    // Negative and NaN delays both become 0, while 0.25 is kept as given.
    g->Run("system.setTapDelay(-1)");
    EXPECT_EQ(0.0f, g->Platform().GetTapDelay());
    g->Run("system.setTapDelay(0.25)");
    EXPECT_EQ(0.25f, g->Platform().GetTapDelay());
    g->Run("system.setTapDelay(0/0)");
    EXPECT_EQ(0.0f, g->Platform().GetTapDelay());

    // An accuracy of 50 metres maps to the ten-metre band and 5000 to the three-kilometre band. A
    // negative threshold becomes 0, and 12.5 is kept.
    g->Run("system.setLocationAccuracy(50) system.setLocationThreshold(-3)");
    EXPECT_EQ(IPhoneDeviceServices::kAccuracyNearestTenMeters, g.Device().GetLocationAccuracy());
    EXPECT_EQ(0.0f, g.Device().GetLocationThreshold());
    g->Run("system.setLocationAccuracy(5000) system.setLocationThreshold(12.5)");
    EXPECT_EQ(IPhoneDeviceServices::kAccuracyThreeKilometers, g.Device().GetLocationAccuracy());
    EXPECT_EQ(12.5f, g.Device().GetLocationThreshold());
}

// The game runs off screen here: its URLs go to no program, though a
// recording xdg-open stands first on PATH, and every URL answers as on a
// machine where nothing opens. (In a window they go to the desktop's
// opener: the host tests' DesktopPrograms.)
TEST(SystemLibrary, OffScreenUrlsGoToNoProgram)
{
    // Runs with a recording xdg-open first on PATH. If that script were ever started, it would
    // create the record file.
    SystemGame g;
    const std::string bin = g.tree.Root() + "/bin";
    const std::string record = g.tree.Root() + "/opened";
    // The script appends each argument on its own line to the record file, which exists only once
    // the script has run.
    g.tree.Write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\n");
    // Without the execute bit, PATH lookup would skip the script.
    ASSERT_EQ(0, chmod((bin + "/xdg-open").c_str(), 0755));
    // PATH is saved and then restored at the end of the test.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":" + oldPath).c_str(), 1);

    // A URL with a quote, $(...), & and ; characters, which the warning echoes unchanged.
    const std::string web = "https://example.org/a?b=1&c='$(x)';d";
    g.ExpectAnswers({
        { "return system.openURL(\"" + web + "\")", "false | WARNING: system.openURL() failed to open URL: " + web },
        { "return system.openURL('mailto:someone@example.org')",
          "false | WARNING: system.openURL() failed to open URL: mailto:someone@example.org" },
        { "return system.openURL('tel:123')", "false | WARNING: system.openURL() failed to open URL: tel:123" },
        { "return system.canOpenURL('HTTP://example.org/')", "false" },
        { "return system.canOpenURL('mailto:someone@example.org')", "false" },
        { "return system.canOpenURL('tel:123')", "false" },
    });
    // An opener started by mistake would have written by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // No record file means no opener ran for any of the URLs above.
    std::ifstream opened(record);
    EXPECT_FALSE(opened.is_open());
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(SystemLibrary, UrlsHapticsTimersNotificationsAndRequests)
{
    // openURL answers false with a warning for each bad argument, while canOpenURL answers nil.
    // The deprecated notification calls warn each time and log an error when no plugin is found.
    // request logs its argument errors and returns false.
    SystemGame g;
    g.ExpectAnswers({
        { "return system.openURL(42)", "false | WARNING: system.openURL() expects a string URL as argument #1 (got number)" },
        { "return system.openURL('')", "false | WARNING: system.openURL() called with empty URL" },
        { "return system.openURL('nothing')", "false | WARNING: system.openURL() failed to open URL: nothing" },
        { "return system.canOpenURL()", "nil | WARNING: system.canOpenURL() expects a string URL as argument #1 (got no value)" },
        { "return system.canOpenURL('')", "nil | WARNING: system.canOpenURL() called with empty URL" },
        { "return system.canOpenURL('::')", "nil" },
        { "system.setIdleTimer(false) return system.getIdleTimer()", "false" },
        { "system.setIdleTimer(1) return system.getIdleTimer()", "true" },
        { "return system.scheduleNotification(60)",
          "nil | WARNING: system.scheduleNotification: This function has been deprecated, use 'plugin.notifications' "
          "instead.\nERROR: system.scheduleNotification: Notifications plugin not found, you need to include the "
          "plugin in your build.settings file.  This function has been deprecated." },
        { "system.cancelNotification() system.cancelNotification(7)",
          " | WARNING: system.cancelNotification: This function has been deprecated, use 'plugin.notifications' instead.\n"
          "WARNING: system.cancelNotification: This function has been deprecated, use 'plugin.notifications' instead." },
        { "return (pcall(system.cancelNotification, nil))",
          "false | WARNING: system.cancelNotification: This function has been deprecated, use 'plugin.notifications' "
          "instead." },
        { "return system.request()",
          "false | ERROR: system.request() expects at least one parameter (action name)\n"
          "ERROR: system.request() expects a string as parameter #1 (got no value)" },
        { "return system.request(5)", "false | ERROR: system.request() expects a string as parameter #1 (got number)" },
        { "return system.request('validateResourceFile', { filename = 'main.lua', size = 0 })", "true" },
        { "return system.request('validateResourceFile', 'main.lua')", "false" },
        { "return system.orientation, system.launchOrientation, system.nothing", "portrait portrait nil" },
    });
    // Passing an explicit nil to cancelNotification raises an error after its warning, and the
    // message names bad argument #1.
    EXPECT_TRUE(Kel::Test::Contains(g->Results("return pcall(system.cancelNotification, nil)"), "bad argument #1"));

    // 'impact' selects the impact generator and 'heavy' is stored as style 2.
    g->Run("system.vibrate('impact', 'heavy')");
    EXPECT_EQ(IPhoneDeviceServices::Haptic::kImpact, g.Device().GetLastHaptic().generator);
    EXPECT_EQ(2, g.Device().GetLastHaptic().style);
    g.ExpectAnswers({ { "system.vibrate(5, 'heavy')", "" } }); // numbers name no type: the plain vibration
    EXPECT_EQ(IPhoneDeviceServices::Haptic::kPlainVibration, g.Device().GetLastHaptic().generator);
    // An unknown haptic name only warns.
    g.ExpectAnswers({ { "system.vibrate('buzz')", " | WARNING: invalid hapticType" } });
}
