// A runtime's Lua state opens the libraries its engine hands it, at the
// points of the launch the engine's openers name, and nothing of the floors
// above the runtime on its own.
#include "tests/Support/HeadlessGame.h"

#include "LinuxPlatform.h"
#include "Runtime/LuaContext.h"
#include "Lua/LuaOpeners.h"
#include "Runtime/MEngine.h"
#include "Runtime/MRuntimeDelegate.h"
#include "Platform/MSystemInfo.h"
#include "Runtime/Runtime.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

using namespace Kel::Test;

namespace {

// What the openers saw, in order.
std::string gOpened;

// Appends the name and a trailing space, so every expected trace is a space-separated list that
// ends in a space.
void Note(const char* what)
{
    gOpened += what;
    gOpened += " ";
}

// Records its run and sets the global first to 1, which lets OpenSecond tell whether it ran after
// this opener.
void OpenFirst(lua_State* L)
{
    Note("first");
    lua_pushinteger(L, 1);
    lua_setglobal(L, "first");
}

// Notes "second-after-first" only if the global set by OpenFirst is already a number. It pops the
// value it read so the stack is left as it was found.
void OpenSecond(lua_State* L)
{
    // The first library is open by now.
    lua_getglobal(L, "first");
    Note(lua_isnumber(L, -1) ? "second-after-first" : "second-alone");
    lua_pop(L, 1);
}

// Preload loader for the module "greeting". Its one return value, "hello", is what
// require('greeting') in main.lua hands back.
int OpenGreeting(lua_State* L)
{
    lua_pushstring(L, "hello");
    return 1;
}

void OpenLoader(lua_State* L)
{
    Note("loader");
}

void Started(lua_State*)
{
    Note("started");
}

// Each list of openers ends in nullptr, and the preload list ends in a pair of nullptrs. The trace
// expected below puts the libraries, then the loaders, then the delegate, then the started
// openers.
const Kel::LuaOpeners::Open kLibraries[] = { OpenFirst, OpenSecond, nullptr };
const Kel::LuaOpeners::Preload kPreloads[] = { { "greeting", OpenGreeting }, { nullptr, nullptr } };
const Kel::LuaOpeners::Open kLoaders[] = { OpenLoader, nullptr };
const Kel::LuaOpeners::Open kStarted[] = { Started, nullptr };
const Kel::LuaOpeners kOpeners = { kLibraries, kPreloads, kLoaders, kStarted };

// An engine with no display, physics or sound: only its openers.
class OpenersOnlyEngine : public Kel::MEngine, public Kel::MSystemInfo
{
public:
    // The engine's only contribution to the Lua state: the libraries, preloads, loaders and
    // started openers declared above.
    const Kel::LuaOpeners& GetLuaOpeners() const override { return kOpeners; }
    // The engine doubles as its own system info, so every query below answers zero, false or null.
    Kel::MSystemInfo& GetSystemInfo() override { return *this; }
    void ReadConfig(lua_State*) override {}
    void InitializeDisplay(lua_State*, int, uint32_t, const char*, void*) override {}
    // No audio player is made; the test also passes the no-audio launch option.
    Kel::PlatformOpenALPlayer* StartAudio() override { return nullptr; }
    void BeginRunLoop(int) override {}
    void Update() override {}
    void Render() override {}
    void CollectOrphans(lua_State*) override {}
    void SuspendAudio() override {}
    void ResumeAudio() override {}
    void ReleaseGPUResources() override {}
    void ReloadGPUResources() override {}
    void StopAudio() override {}
    void WillCloseState() override {}
    void DidCloseState() override {}

    int32_t GetTextureMemoryUsed() const override { return 0; }
    int32_t GetMaxTextureSize() const override { return 0; }
    int32_t GetMaxUniformVectorsCount() const override { return 0; }
    int32_t GetMaxVertexTextureUnits() const override { return 0; }
    bool SupportsHighPrecisionFragmentShaders() const override { return false; }
    bool SupportsScaledCaptures() const override { return false; }
    VertexAttributes GetVertexAttributes() const override { return VertexAttributes(); }
    const char* GetGlString(const char*) const override { return nullptr; }
    Kel::DeviceOrientation::Type GetLaunchOrientation() const override { return Kel::DeviceOrientation::kUnknown; }
    bool SetCollisionReports(int, bool) override { return false; }
};

class NotingDelegate : public Kel::MRuntimeDelegate
{
public:
    // Marks where the delegate's call falls among the openers' notes.
    void DidInitializeLuaLibraries(Kel::Runtime&) override { gOpened += "delegate "; }
};

} // namespace

TEST(LuaOpeners, TheStateOpensWhatItIsHandedAtTheLaunchsPoints)
{
    // gOpened is global, so earlier runs must not leak into this trace.
    gOpened.clear();
    GameFolder game;
    game.Write("main.lua", "greeting = require('greeting')");
    TestPlatform platform(game.Path());
    OpenersOnlyEngine engine;
    NotingDelegate delegate;
    {
        Kel::Runtime runtime(platform, engine);
        runtime.SetDelegate(&delegate);
        runtime.SetProperty(Kel::Runtime::kIsPlainFiles, true);
        Kel::Runtime::LoadParameters parameters;
        parameters.launchOptions |= Kel::Runtime::kNoAudioLaunchOption;
        // ASSERT stops the test here, because the trace and the state below mean nothing without a
        // loaded application.
        ASSERT_EQ(Kel::Runtime::kLoadSuccess, runtime.LoadApplication(parameters));
        // The Lua-side runtime module runs between the delegate and the last
        // openers (it stops early here: it needs the display library).
        EXPECT_EQ("first second-after-first loader delegate started ", gOpened);

        runtime.BeginRunLoop(); // runs main.lua
        lua_State* L = runtime.L();
        lua_getglobal(L, "greeting");
        EXPECT_STREQ("hello", lua_tostring(L, -1));
        lua_pop(L, 1);
        // Nothing of the floors above came of itself.
        for (const char* name : { "display", "graphics", "native", "media", "audio" })
        {
            lua_getglobal(L, name);
            // Streams the module name so a failure says which global was unexpectedly set.
            EXPECT_TRUE(lua_isnil(L, -1)) << name;
            lua_pop(L, 1);
        }
        // require('physics') must fail. luaL_dostring leaves the error message on the stack, which
        // the next line pops.
        EXPECT_NE(0, luaL_dostring(L, "require('physics')"));
        lua_pop(L, 1);
        // Detaches the delegate before the runtime's destructor runs at the end of the block.
        runtime.SetDelegate(nullptr);
    }
}

TEST(LuaOpeners, AStateWithoutOpenersHasOnlyTheRuntimesOwnModules)
{
    Kel::LinuxPlatform platform("/tmp", Kel::LinuxPlatform::kSteppedClock);
    // A context made without an engine, so it has no openers beyond the runtime's own.
    Kel::LuaContext* context = Kel::LuaContext::New(platform.GetAllocator(), platform, nullptr);
    ASSERT_NE(nullptr, context);
    context->Initialize(platform, nullptr);
    lua_State* L = context->L();
    for (const char* module : { "physics", "crypto", "sqlite3" })
    {
        lua_getglobal(L, "require");
        lua_pushstring(L, module);
        // Each require must raise an error. Either way lua_pcall leaves one value, the error or
        // the result, which is popped.
        EXPECT_NE(0, lua_pcall(L, 1, 1, 0)) << module;
        lua_pop(L, 1);
    }
    // On failure the error message at the top of the stack is streamed into the test output.
    EXPECT_EQ(0, luaL_dostring(L, "return type(require('easing'))")) << lua_tostring(L, -1);
    EXPECT_STREQ("table", lua_tostring(L, -1));
    Kel::LuaContext::Delete(context);
}
