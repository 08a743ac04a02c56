/*
 * Sets up each device test and lets it reach into the running game. SetUp resets the kit's shared
 * controllers and sensors and writes the devices game's main.lua and config.lua. LaunchWith parses
 * the event script, declares its sources, launches the game and only then starts the script on the
 * shared application. TearDown shuts the game down, checks that no sensor observers are left and
 * resets the kit again. Lua runs a chunk in the game's Lua state and returns its first result as
 * text.
 */
#include "DeviceTestFixture.h"

#include "platform/ios/AppleKeyServices.h"
#include "platform/ios/ZolvinSystemResourceManager.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitDevice.h"
#include "platform/ios/kit/KitGameControllers.h"
#include "platform/ios/kit/KitLocationManager.h"
#include "platform/ios/kit/KitMotionManager.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

namespace KelTest {

namespace {

// These are process-wide singletons that outlive a test, so resetting them both before and after
// keeps one test's pads or sensors from reaching the next.
void ResetKit()
{
    Kel::KitGameControllers::Shared().Reset();
    Kel::KitMotionManager::Shared().Reset();
    Kel::KitLocationManager::Shared().Reset();
    Kel::KitDevice::Shared().Reset();
}

} // anonymous namespace

void DeviceTest::SetUp()
{
    ResetKit();
    fGame.Write("main.lua", ReadFile(std::string(KEL_TEST_DATA) + "/devices/main.lua"));
    fGame.Write("config.lua", ReadFile(std::string(KEL_TEST_DATA) + "/devices/config.lua"));
}

void DeviceTest::TearDown()
{
    Shutdown();
    // The view's observers left with it.
    Kel::ZolvinSystemResourceManager& resources = Kel::ZolvinSystemResourceManager::SharedInstance();
    for (const char* key : { "Accelerometer", "Location", "Orientation", "Gyroscope", "Heading" })
    {
        EXPECT_FALSE(resources.HasObserversForKey(key)) << key;
    }
    ResetKit();
}

void DeviceTest::LaunchWith(const std::string& script)
{
    fScript.reset(new Kel::KitEventScript());
    std::string error;
    auto keys = [](const std::string& name) { return Kel::AppleKeyServices::GetKeyForName(name.c_str()); };
    // Script names such as "a" or "start" are turned into keys through AppleKeyServices; a parse
    // error fails the test with its message.
    ASSERT_TRUE(fScript->Parse(script, keys, error)) << error;
    fScript->DeclareSources();
    Launch(fGame.Path());
    // Started only after Launch, so the script's times are measured from the game's launch.
    fScript->Start(Kel::KitApplication::Shared());
}

// Returns "(no runtime)" before a launch or after the view let its runtime go, and "error: " plus
// Lua's message when the chunk fails. It returns an empty string when the chunk returns nothing,
// and "(not a string)" when its first result is neither a string nor a number.
std::string DeviceTest::Lua(const std::string& code)
{
    Kel::Runtime* runtime = fView ? fView->GetRuntime() : nullptr;
    lua_State* L = runtime ? runtime->L() : nullptr;
    if (!L)
    {
        return "(no runtime)";
    }
    const int top = lua_gettop(L);
    std::string result;
    if (0 != luaL_dostring(L, code.c_str()))
    {
        result = std::string("error: ") + lua_tostring(L, -1);
    }
    else if (lua_gettop(L) > top)
    {
        const char* text = lua_tostring(L, top + 1);
        result = text ? text : "(not a string)";
    }
    // Restores the stack to its height before the call, dropping results and error messages alike.
    lua_settop(L, top);
    return result;
}

} // namespace KelTest
