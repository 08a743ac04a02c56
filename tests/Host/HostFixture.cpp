/*
 * Helpers that run the host app inside the test process on the kit's clock. Launch resets the
 * shared run loop and application, points the main bundle at a game folder, installs a delegate
 * whose runtime is set to plain files, launches, and starts event delivery into the view. Shutdown
 * tears this down and resets the same shared objects, so each test starts from the same state.
 * RunFor drives the run loop to a clock deadline, Events reads the game's global EVENTS table, and
 * Replay feeds a parsed event script to the application. ScreenPixel and Lua use fView without a
 * check, so Launch must come first.
 */
#include "HostFixture.h"

#include "platform/ios/AppleKeyServices.h"
#include "platform/ios/ZolvinView.h"
#include "platform/ios/kit/KitApplication.h"
#include "platform/ios/kit/KitBundle.h"
#include "platform/ios/kit/KitScreen.h"
#include "RunLoop/KitClock.h"
#include "RunLoop/KitRunLoop.h"

#include "Runtime/Runtime.h"

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace KelTest {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void CopyRecorder(const GameFolder& game)
{
    game.Write("main.lua", ReadFile(std::string(KEL_TEST_DATA) + "/recorder/main.lua"));
    game.Write("config.lua", ReadFile(std::string(KEL_TEST_DATA) + "/recorder/config.lua"));
}

void HostTest::Launch(const std::string& folder, double secondsBeforeLaunch, bool configureScreen)
{
    Kel::KitRunLoop::Main().Reset();
    Kel::KitApplication::Shared().Reset();
    Kel::KitClock::SetStepped(true);
    Kel::KitBundle::SetMainBundlePath(folder.c_str());
    if (configureScreen)
    {
        Kel::KitScreen::Configure(320.f, 480.f, 1.f, false, "test");
    }

    fDelegate = new Kel::AppDelegate();
    // Taken before the Advance below, so SinceLaunch also counts secondsBeforeLaunch.
    fLaunchTime = Kel::KitClock::Now();
    fDelegate->SetRuntimeSetup([](Kel::Runtime& runtime) {
        runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
    });
    Kel::KitClock::Advance(secondsBeforeLaunch);
    Kel::KitApplication& app = Kel::KitApplication::Shared();
    app.SetDelegate(fDelegate);
    app.Launch();
    fView = fDelegate->GetView();
    ASSERT_NE(nullptr, fView);
    ASSERT_NE(nullptr, fView->GetRuntime());
    app.StartEvents(fView, false);
    fInput = &app.GetInput();
}

void HostTest::Shutdown()
{
    // With no delegate there is nothing launched, so calling Shutdown twice, or without Launch,
    // does nothing.
    if (!fDelegate)
    {
        return;
    }
    Kel::KitApplication& app = Kel::KitApplication::Shared();
    app.Terminate();
    app.SetDelegate(nullptr);
    app.StopEvents();
    fScript.reset();
    fInput = nullptr;
    delete fDelegate;
    fDelegate = nullptr;
    fView = nullptr;
    Kel::KitRunLoop::Main().Reset();
    app.Reset();
}

void HostTest::RunFor(double seconds)
{
    Kel::KitRunLoop& loop = Kel::KitRunLoop::Main();
    loop.ClearStop();
    loop.RunUntil(Kel::KitClock::Now() + seconds);
}

double HostTest::Now() const
{
    return Kel::KitClock::Now();
}

double HostTest::SinceLaunch() const
{
    return Kel::KitClock::Now() - fLaunchTime;
}

std::vector<std::string> HostTest::Events()
{
    std::vector<std::string> events;
    Kel::Runtime* runtime = fView ? fView->GetRuntime() : nullptr;
    lua_State* L = runtime ? runtime->L() : nullptr;
    if (!L)
    {
        return events;
    }
    lua_getglobal(L, "EVENTS");
    if (lua_istable(L, -1))
    {
        // Reads EVENTS[1], EVENTS[2] and so on up to the first entry that is not a string, so a
        // hole ends the list; numbers pass lua_isstring and come back as text.
        for (int i = 1;; ++i)
        {
            lua_rawgeti(L, -1, i);
            if (!lua_isstring(L, -1))
            {
                lua_pop(L, 1);
                break;
            }
            events.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    // Pops whatever EVENTS held, table or not, leaving the Lua stack as it was.
    lua_pop(L, 1);
    return events;
}

std::vector<std::string> HostTest::EventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& e : Events())
    {
        // An empty prefix matches every event.
        if (0 == e.compare(0, prefix.size(), prefix))
        {
            out.push_back(e);
        }
    }
    return out;
}

void HostTest::Replay(const std::string& text)
{
    // Each Replay replaces the previous script; if parsing fails, the test fails and nothing
    // starts.
    fScript.reset(new Kel::KitEventScript());
    std::string error;
    auto keys = [](const std::string& name) { return Kel::AppleKeyServices::GetKeyForName(name.c_str()); };
    ASSERT_TRUE(fScript->Parse(text, keys, error)) << error;
    fScript->Start(Kel::KitApplication::Shared());
}

uint32_t HostTest::ScreenPixel(int x, int y)
{
    std::vector<uint8_t> picture = fView->GetLastPicture();
    const int w = fView->GetScreenWidth();
    if (picture.empty() || x < 0 || y < 0 || x >= w || y >= fView->GetScreenHeight())
    {
        // The top byte is never set for a real 0xRRGGBB value, so this cannot be mistaken for a
        // pixel.
        return 0xdeadbeef;
    }
    // Four bytes per pixel, row by row: for x 2, y 1 and width 320 the offset is (1*320+2)*4 =
    // 1288, and the fourth byte is ignored.
    const uint8_t* p = &picture[((size_t)y * w + x) * 4];
    return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

std::string HostTest::Lua(const std::string& chunk)
{
    lua_State* L = fView->GetRuntime()->L();
    if (0 != luaL_dostring(L, chunk.c_str()))
    {
        // Returns the Lua error message; an empty string means the chunk ran.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    return "";
}

} // namespace KelTest
